// Tag blocks and chapters found where the tag reader looks: raw ID3v1/ID3v2
// from the file, list blocks (Vorbis, MP4, WMA, APE, RIFF INFO) as key=value
// entries under the reader's names, chapters from ID3 CHAP, Ogg and MP4.
#include <gtest/gtest.h>
#include <strings.h>

#include "audio/decode/stream_factory.h"
#include "audio_decode/flac_comment_file.h"
#include "audio_decode/test_media.h"

namespace harkwell::audio {
namespace {

// Seven metadata options appended after the codec options of every encode; the tests below look
// for these exact values, so changing one means changing its expectations too.
const char* kTagArguments =
    "-metadata title='Morning Song' -metadata artist='Ann Example' -metadata album='First Light' "
    "-metadata date=2004 -metadata track=5 -metadata genre=Folk -metadata comment='Recorded live' ";

// The value of `key` in a list block, compared as the tag reader does
// (without regard to case); empty when absent.
std::string Entry(const TagBlock& block, const std::string& key) {
  // The size check keeps entry[key.size()] in range, and requiring '=' right after the key stops
  // "TITLE" from matching a longer key such as "TITLESORT". Example: key "ARTIST" and entry
  // "artist=First Artist" give 19 > 6, entry[6] == '=', and equal prefixes ignoring case, so the
  // result is "First Artist". The first matching entry wins, which the FLAC test relies on for its
  // duplicate ARTIST.
  for (const std::string& entry : block.entries) {
    if (entry.size() > key.size() && entry[key.size()] == '=' &&
        strncasecmp(entry.c_str(), key.c_str(), key.size()) == 0) {
      return entry.substr(key.size() + 1);
    }
  }
  // An absent key and an empty value both give "", and the callers use that emptiness to fall back
  // from DATE to YEAR and from TRACKNUMBER to TRACK.
  return {};
}

// One row per container: a test name, a file name whose extension chooses the container for
// ffmpeg, the codec options, and the tag type the reader should report for that file.
struct ListCase {
  const char* name;
  const char* fileName;
  const char* codecArguments;
  TagType type;
};

// GoogleTest prints a parameter with this function in failure messages, so only the short name is
// shown instead of the raw struct bytes.
void PrintTo(const ListCase& format, std::ostream* out) { *out << format.name; }

class ListTags : public testing::TestWithParam<ListCase> {};

TEST_P(ListTags, GenericTagsAreFoundUnderTheReadersNames) {
  test::TempFolder folder;
  auto path = folder.File(GetParam().fileName);
  // A 0.3 s, 44.1 kHz sine with the codec options first and the tag options after them.
  ASSERT_TRUE(test::MakeSine(path, 0.3, 44100, std::string(GetParam().codecArguments) + " " + kTagArguments));
  OpenResult opened = OpenFileStream(path);
  ASSERT_TRUE(opened);
  auto block = opened.stream->Tags(GetParam().type);
  ASSERT_TRUE(block);
  EXPECT_EQ(Entry(*block, "TITLE"), "Morning Song");
  EXPECT_EQ(Entry(*block, "ARTIST"), "Ann Example");
  EXPECT_EQ(Entry(*block, "ALBUM"), "First Light");
  // Formats differ in the key they use for the year. DATE is preferred and YEAR is the fallback,
  // and only four characters are compared so that a longer date value still passes.
  std::string year = Entry(*block, "DATE").empty() ? Entry(*block, "YEAR") : Entry(*block, "DATE");
  EXPECT_EQ(year.substr(0, 4), "2004");
  // Only the first character is compared, so a value such as "5/10" passes as well as "5".
  std::string track = Entry(*block, "TRACKNUMBER").empty() ? Entry(*block, "TRACK") : Entry(*block, "TRACKNUMBER");
  EXPECT_EQ(track.substr(0, 1), "5");
  EXPECT_EQ(Entry(*block, "GENRE"), "Folk");
  // The packed form: zero-terminated entries and an empty one at the end.
  ASSERT_GE(block->bytes.size(), 2u);
  // The last two bytes are the last entry's terminator and the empty closing entry.
  EXPECT_EQ(block->bytes.substr(block->bytes.size() - 2), std::string(2, '\0'));
  EXPECT_NE(block->bytes.find("Morning Song"), std::string::npos);
}

// Vorbis, Opus and FLAC all expect VorbisComment; WavPack carries APE tags and WAV carries a RIFF
// INFO list.
const ListCase kListCases[] = {
    {"vorbis", "a.ogg", "-c:a libvorbis", TagType::VorbisComment},
    {"opus", "a.opus", "-c:a libopus", TagType::VorbisComment},
    {"flac", "a.flac", "-c:a flac", TagType::VorbisComment},
    {"m4a", "a.m4a", "-c:a aac", TagType::Mp4},
    {"wma", "a.wma", "-c:a wmav2", TagType::Wma},
    {"wavpack_ape", "a.wv", "-c:a wavpack", TagType::Ape},
    {"riff_info", "a.wav", "-c:a pcm_s16le", TagType::RiffInfo},
};

// The generator uses each row's name as the test name, so names must be unique and hold only
// letters, digits and underscores, as "wavpack_ape" does.
INSTANTIATE_TEST_SUITE_P(Formats, ListTags, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& param) { return param.param.name; });

// The comment block is read by the program itself, whole and in file order
// (duplicates kept), however many comments it holds; the audio still decodes
// and seeks through the reading that hides the block from FFmpeg.
TEST(RawTags, FlacCommentsAreReadWholeInFileOrder) {
  test::TempFolder folder;
  const auto plain = folder.File("plain.flac");
  // Two seconds of audio, so that the seek to 1.5 s below leaves 0.5 s to decode.
  ASSERT_TRUE(test::MakeSine(plain, 2.0, 44100, "-c:a flac"));
  std::vector<std::string> comments;
  // Ten thousand comments make the block large; the reader upper-cases the keys and keeps the
  // values, as the NOTE0 check shows.
  for (int index = 0; index < 10000; ++index) comments.push_back("Note" + std::to_string(index) + "=value " + std::to_string(index));
  // The same key in two cases, to check that duplicates are kept in order.
  comments.push_back("artist=First Artist");
  comments.push_back("ARTIST=Second Artist");
  // A comment without '=' is not kept: 10000 notes plus four more comments give only 10003
  // entries, with ARTIST at 10000 and 10001 and TITLE last.
  comments.push_back("no equals sign");
  comments.push_back("TITLE=Ten Thousand Notes");
  // Rewrites the plain file's bytes with this comment list; an empty result fails the test.
  const auto many = test::WithFlacComments(test::ReadFile(plain), comments);
  ASSERT_TRUE(many);
  const auto path = folder.File("many comments.flac");
  test::WriteFile(path, *many);

  OpenResult opened = OpenFileStream(path);
  ASSERT_TRUE(opened);
  auto block = opened.stream->Tags(TagType::VorbisComment);
  ASSERT_TRUE(block);
  ASSERT_EQ(block->entries.size(), 10003u);
  EXPECT_EQ(block->entries.front(), "NOTE0=value 0");
  EXPECT_EQ(block->entries[9999], "NOTE9999=value 9999");
  // Entry returns the first match, so the lower-case "artist" comment, upper-cased by the reader,
  // is found before the second one.
  EXPECT_EQ(Entry(*block, "ARTIST"), "First Artist");
  EXPECT_EQ(block->entries[10001], "ARTIST=Second Artist");
  EXPECT_EQ(Entry(*block, "TITLE"), "Ten Thousand Notes");
  ASSERT_TRUE(opened.stream->SeekSeconds(1.5));
  const std::vector<float> rest = test::DecodeAll(*opened.stream);
  // Stereo, so frames are half the samples: 22050 frames at 44100 Hz is the expected 0.5 s.
  EXPECT_NEAR(static_cast<double>(rest.size() / 2) / 44100.0, 0.5, 0.01);
  // MakeSine's default tone is 440 Hz, so decoding after the seek must still give that pitch.
  EXPECT_NEAR(test::DominantFrequency(rest, 2, 44100), 440.0, 2.0);
}

TEST(RawTags, Mp3KeepsItsId3BlocksAsTheyAreInTheFile) {
  test::TempFolder folder;
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    auto path = folder.File("v" + std::to_string(version) + ".mp3");
    ASSERT_TRUE(test::MakeSine(
        path, 0.3, 44100,
        "-c:a libmp3lame -write_id3v1 1 -id3v2_version " + std::to_string(version) + " " + kTagArguments));
    std::string file = test::ReadFile(path);
    OpenResult opened = OpenFileStream(path);
    ASSERT_TRUE(opened);

    auto id3v2 = opened.stream->Tags(TagType::Id3v2);
    ASSERT_TRUE(id3v2);
    // Byte 3 of an ID3v2 header is the major version.
    EXPECT_EQ(id3v2->bytes[3], static_cast<char>(version));
    // The block must equal the file's leading bytes, not a tag rebuilt from parsed values.
    EXPECT_EQ(file.compare(0, id3v2->bytes.size(), id3v2->bytes), 0);  // the file's own bytes
    auto sizeByte = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(id3v2->bytes[i]));
    };
    // The ID3v2 size in header bytes 6 to 9 is synchsafe: 7 bits per byte, not counting the
    // 10-byte header. Bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the whole block is 267 bytes.
    EXPECT_EQ(10 + (sizeByte(6) << 21 | sizeByte(7) << 14 | sizeByte(8) << 7 | sizeByte(9)), id3v2->bytes.size());
    EXPECT_NE(id3v2->bytes.find("TIT2"), std::string::npos);
    EXPECT_NE(id3v2->bytes.find("Morning Song"), std::string::npos);

    auto id3v1 = opened.stream->Tags(TagType::Id3v1);
    ASSERT_TRUE(id3v1);
    // An ID3v1 tag is a fixed 128 bytes at the very end of the file.
    ASSERT_EQ(id3v1->bytes.size(), 128u);
    EXPECT_EQ(id3v1->bytes, file.substr(file.size() - 128));
    // After the "TAG" marker, the title field starts at offset 3 and the artist field at 33; only
    // the text is compared, not the padding after it.
    EXPECT_EQ(id3v1->bytes.substr(3, 12), "Morning Song");
    EXPECT_EQ(id3v1->bytes.substr(33, 11), "Ann Example");
    // An MP3 file has no Vorbis comment block, so asking for one yields nothing.
    EXPECT_FALSE(opened.stream->Tags(TagType::VorbisComment));
  }
}

TEST(RawTags, CorporaTagsReachTheReader) {
  std::filesystem::path corpora = HARKWELL_CORPORA_DIR;
  // The corpora folder is set at build time; the test is skipped when it is missing.
  if (!std::filesystem::exists(corpora)) GTEST_SKIP() << "no corpora";
  {
    // APEv2 in front of a Lyrics3v2 block and an ID3v1 tag.
    OpenResult opened = OpenFileStream(corpora / "apev2-lyricsv2.mp3");
    ASSERT_TRUE(opened);
    auto ape = opened.stream->Tags(TagType::Ape);
    ASSERT_TRUE(ape);
    EXPECT_EQ(Entry(*ape, "REPLAYGAIN_TRACK_GAIN"), "-4.080000 dB");
    auto id3v1 = opened.stream->Tags(TagType::Id3v1);
    ASSERT_TRUE(id3v1);
    // The ID3v1 title is still found at the file's end, behind the APE and Lyrics3 blocks.
    EXPECT_EQ(id3v1->bytes.substr(3, 6), "A song");
  }
  {
    OpenResult opened = OpenFileStream(corpora / "silence-44-s.wv");
    ASSERT_TRUE(opened);
    auto ape = opened.stream->Tags(TagType::Ape);
    ASSERT_TRUE(ape);
    EXPECT_EQ(Entry(*ape, "TITLE"), "Silence");
    // The value keeps its written form, including the zero and the total.
    EXPECT_EQ(Entry(*ape, "TRACK"), "02/10");
  }
  {
    // ID3v2.2 has three-letter frames the reader cannot walk: the values
    // come as an ID3v2.4 tag instead.
    OpenResult opened = OpenFileStream(corpora / "id3v22-test.mp3");
    ASSERT_TRUE(opened);
    auto id3v2 = opened.stream->Tags(TagType::Id3v2);
    ASSERT_TRUE(id3v2);
    // Header marker plus major version 4, showing that the tag was rebuilt.
    EXPECT_EQ(id3v2->bytes.substr(0, 4), std::string("ID3\x04", 4));
    EXPECT_NE(id3v2->bytes.find("TIT2"), std::string::npos);
    EXPECT_NE(id3v2->bytes.find("cosmic american"), std::string::npos);
    EXPECT_NE(id3v2->bytes.find("TRCK"), std::string::npos);
  }
}

// An ffmpeg metadata file; with TIMEBASE 1/1000, START and END are in milliseconds, so 1500 is the
// 1.5 s expected for the second chapter.
constexpr const char* kChapterMetadata =
    ";FFMETADATA1\ntitle=Book\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=Intro\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Part Two\n";

struct ChapterCase {
  const char* fileName;
  const char* arguments;
};

void PrintTo(const ChapterCase& format, std::ostream* out) { *out << format.fileName; }

class ChapterFormats : public testing::TestWithParam<ChapterCase> {};

TEST_P(ChapterFormats, ChaptersComeWithStartAndTitle) {
  test::TempFolder folder;
  test::WriteFile(folder.File("chapters.txt"), kChapterMetadata);
  auto path = folder.File(GetParam().fileName);
  // Input 0 is a 3 s, 330 Hz tone and input 1 is the metadata file; -map_metadata 1 and
  // -map_chapters 1 copy its title and chapters into the output. Paths are single-quoted for the
  // shell.
  ASSERT_TRUE(test::RunFfmpeg("-f lavfi -i \"aevalsrc=0.3*sin(2*PI*330*t):s=44100:d=3\" -i '" +
                              folder.File("chapters.txt").string() + "' -map 0:a -map_metadata 1 -map_chapters 1 " +
                              GetParam().arguments + " '" + path.string() + "'"));
  OpenResult opened = OpenFileStream(path);
  ASSERT_TRUE(opened);
  std::vector<Chapter> chapters = opened.stream->Chapters();
  ASSERT_EQ(chapters.size(), 2u);
  // Start times are checked within 1 ms, because each container stores them at its own time
  // resolution.
  EXPECT_NEAR(chapters[0].startSeconds, 0.0, 0.001);
  EXPECT_EQ(chapters[0].title, "Intro");
  EXPECT_NEAR(chapters[1].startSeconds, 1.5, 0.001);
  EXPECT_EQ(chapters[1].title, "Part Two");
  if (std::string(GetParam().fileName) == "book.ogg") {
    auto vorbis = opened.stream->Tags(TagType::VorbisComment);
    ASSERT_TRUE(vorbis);
    // Ogg chapter comments give times as hh:mm:ss.mmm, so 1.5 s reads 00:00:01.500.
    EXPECT_EQ(Entry(*vorbis, "CHAPTER002"), "00:00:01.500");
    EXPECT_EQ(Entry(*vorbis, "CHAPTER002NAME"), "Part Two");
  }
  if (std::string(GetParam().fileName) == "book.mp3") {
    auto id3v2 = opened.stream->Tags(TagType::Id3v2);
    ASSERT_TRUE(id3v2);
    // In MP3 the chapters travel as ID3v2 CHAP frames inside the raw tag.
    EXPECT_NE(id3v2->bytes.find("CHAP"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ChapterFormats,
                         testing::Values(ChapterCase{"book.mp3", "-c:a libmp3lame"},
                                         // Ogg carries chapters as comments of its own form.
                                         ChapterCase{"book.ogg",
                                                     "-c:a libvorbis -metadata CHAPTER001=00:00:00.000 "
                                                     "-metadata CHAPTER001NAME=Intro -metadata "
                                                     "CHAPTER002=00:00:01.500 -metadata CHAPTER002NAME='Part Two'"},
                                         ChapterCase{"book.m4a", "-c:a aac"}),
                         [](const testing::TestParamInfo<ChapterCase>& param) {
                           // Dropping the five characters of "book." names the cases mp3, ogg and
                           // m4a.
                           return std::string(param.param.fileName).substr(5);
                         });

}  // namespace
}  // namespace harkwell::audio
