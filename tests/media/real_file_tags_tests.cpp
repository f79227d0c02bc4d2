// GetTag and the information items on real files made by the ffmpeg command,
// read through the decoder's own streams: MP3 with ID3v2.3, ID3v2.4 and
// ID3v1, Ogg Vorbis, Opus, FLAC, M4A and WAV.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/decode/stream_factory.h"
#include "media/info_texts.h"
#include "media/tag_lookup.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTags =
    "-metadata title='Caf\xC3\xA9 Noir' -metadata artist='Ann Example' -metadata album='First Light' "
    "-metadata date=2004 -metadata track=5 -metadata genre=Folk -metadata comment='Recorded live'";

struct FileCase {
  const char* name;
  const char* fileName;
  const char* encoderArguments;
  bool hasComment;
};

const FileCase kFiles[] = {
    {"mp3_id3v23_and_id3v1", "v23.mp3", "-c:a libmp3lame -id3v2_version 3 -write_id3v1 1", true},
    // FFmpeg writes an MP3's comment as a TXXX frame, which is no comment frame.
    {"mp3_id3v24", "v24.mp3", "-c:a libmp3lame -id3v2_version 4", false},
    {"ogg_vorbis", "a.ogg", "-c:a libvorbis", true},
    {"opus", "a.opus", "-c:a libopus", true},
    {"flac", "a.flac", "-c:a flac", true},
    {"m4a", "a.m4a", "-c:a aac", true},
    {"wav_riff_info", "a.wav", "-c:a pcm_s16le", true},
};

class RealFileTags : public testing::TestWithParam<FileCase> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new fs::path(fs::temp_directory_path() / ("harkwell-media-" + std::to_string(::getpid())));
    fs::create_directories(*folder_);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(*folder_, ignored);
    delete folder_;
  }
  static fs::path Make(const std::string& fileName, const std::string& arguments) {
    fs::path path = *folder_ / fileName;
    std::string command = "ffmpeg -y -loglevel error -f lavfi -i sine=frequency=440:duration=0.3 " + arguments +
                          " '" + path.string() + "'";
    return std::system(command.c_str()) == 0 ? path : fs::path{};
  }
  static fs::path* folder_;
};

fs::path* RealFileTags::folder_ = nullptr;

TEST_P(RealFileTags, EveryTagItemReadsBack) {
  const FileCase& c = GetParam();
  fs::path path = Make(c.fileName, std::string(c.encoderArguments) + " " + kTags);
  ASSERT_FALSE(path.empty()) << "ffmpeg could not make " << c.fileName;
  audio::OpenResult opened = audio::OpenFileStream(path);
  ASSERT_TRUE(opened) << "error " << static_cast<int>(opened.error);
  MediaStreamTagSource tags(*opened.stream);

  EXPECT_EQ(GetTag(tags, "Title"), "Caf\xC3\xA9 Noir");
  EXPECT_EQ(GetTag(tags, "ARTIST"), "Ann Example");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Title).text, "Ann Example - Caf\xC3\xA9 Noir");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Album).text, "First Light");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Year).text.substr(0, 4), "2004");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Track).text, "5");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Genre).text, "Folk");
  if (c.hasComment) {
    EXPECT_EQ(ReadTagItem(tags, InfoItem::Comment).text, "Recorded live");
  }
  EXPECT_EQ(StreamTitle(tags), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, RealFileTags, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<FileCase>& caseInfo) { return std::string(caseInfo.param.name); });

// An ID3v1.1 block as old taggers left it: space-padded fields, track 3,
// genre index 8 (Jazz) unless another is given.
std::string Id3v11Block(char genre = '\x08') {
  std::string block = "TAG";
  for (auto [text, width] : std::initializer_list<std::pair<const char*, std::size_t>>{
           {"Oldie", 30}, {"Someone", 30}, {"Vinyl", 30}, {"1979", 4}, {"Side A", 28}}) {
    std::string field = text;
    field.resize(width, ' ');
    block += field;
  }
  return block + std::string("\0\x03", 2) + genre;
}

TEST_F(RealFileTags, Mp3WithOnlyId3v1) {
  // FFmpeg writes no ID3v1 tag without an ID3v2 one: append it by hand.
  fs::path path = Make("v1.mp3", "-c:a libmp3lame -id3v2_version 0");
  ASSERT_FALSE(path.empty());
  std::ofstream(path, std::ios::binary | std::ios::app) << Id3v11Block();
  audio::OpenResult opened = audio::OpenFileStream(path);
  ASSERT_TRUE(opened);
  MediaStreamTagSource tags(*opened.stream);
  ASSERT_TRUE(tags.Block(tag_block::kId3v1).has_value());
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Title).text, "Someone - Oldie");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Album).text, "Vinyl");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Year).text, "1979");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Track).text, "3");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Genre).text, "Jazz");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Comment).text, "Side A");
}

// The standard genre list ends at 79: higher numbers (which FFmpeg names from
// a longer list: 80 is "Folk") are no genre.
TEST_F(RealFileTags, Id3v1GenresFrom80OnAreNoGenre) {
  for (const char genre : {'\x50', '\x93', '\xFE'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(genre)));
    fs::path path = Make("v1-genre.mp3", "-c:a libmp3lame -id3v2_version 0");
    ASSERT_FALSE(path.empty());
    std::ofstream(path, std::ios::binary | std::ios::app) << Id3v11Block(genre);
    audio::OpenResult opened = audio::OpenFileStream(path);
    ASSERT_TRUE(opened);
    MediaStreamTagSource tags(*opened.stream);
    EXPECT_EQ(TagItemAnnouncement(InfoItem::Genre, ReadTagItem(tags, InfoItem::Genre)), "No genre");
    EXPECT_EQ(ReadTagItem(tags, InfoItem::Title).text, "Someone - Oldie");
  }
}

}  // namespace
}  // namespace harkwell
