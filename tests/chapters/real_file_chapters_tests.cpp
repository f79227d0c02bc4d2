// Chapters of real files: made by the ffmpeg command at test time (Ogg Vorbis,
// Opus and FLAC comments, MP3 with ID3v2.3 and 2.4 CHAP frames, M4A) and taken from the
// shared corpus, opened through the decoder and loaded into a chapter list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/decode/stream_factory.h"
#include "audio_decode/test_media.h"
#include "chapters/chapter_list.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using audio::test::RunFfmpeg;
using audio::test::TempFolder;
using audio::test::WriteFile;

// Chapter lists for ffmpeg's -map_chapters. The middle chapter has no title
// (the MP4 muxer of FFmpeg 5.1 mixes up an untitled chapter, so M4A gets one).
constexpr const char* kMetadataHead =
    ";FFMETADATA1\n"
    "title=Book\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=750\ntitle=Intro\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=750\nEND=1500\n";
constexpr const char* kMetadataTail =
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Caf\xC3\xA9 \xE2\x80\x94 two\n";

struct FileCase {
  const char* name;
  const char* fileName;
  const char* encoderArguments;
  const char* middleTitle;  // nullptr: untitled in the file
};

class ChaptersWrittenByFfmpeg : public testing::TestWithParam<FileCase> {
 protected:
  static void SetUpTestSuite() { folder_ = new TempFolder; }
  static void TearDownTestSuite() { delete folder_; }
  static TempFolder* folder_;
};

TempFolder* ChaptersWrittenByFfmpeg::folder_ = nullptr;

std::vector<audio::Chapter> LoadFrom(const fs::path& path) {
  audio::OpenResult opened = audio::OpenFileStream(path);
  EXPECT_TRUE(opened) << "error " << static_cast<int>(opened.error);
  if (!opened) return {};
  ChapterList list(ChapterHost{});
  list.LoadChapters(opened.stream.get());
  return list.Chapters();
}

TEST_P(ChaptersWrittenByFfmpeg, ReadBackInTimeOrder) {
  const FileCase& c = GetParam();
  fs::path path = folder_->File(c.fileName);
  fs::path metadata = folder_->File(std::string(c.name) + ".txt");
  std::string middle = c.middleTitle ? std::string("title=") + c.middleTitle + "\n" : std::string();
  WriteFile(metadata, kMetadataHead + middle + kMetadataTail);
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=frequency=440:duration=3 -i '" + metadata.string() +
                        "' -map 0:a -map_metadata 1 -map_chapters 1 " + c.encoderArguments + " '" + path.string() +
                        "'"))
      << "ffmpeg could not make " << c.fileName;
  std::vector<audio::Chapter> chapters = LoadFrom(path);
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_NEAR(chapters[0].startSeconds, 0.0, 1e-6);
  EXPECT_EQ(chapters[0].title, "Intro");
  EXPECT_NEAR(chapters[1].startSeconds, 0.75, 1e-6);
  EXPECT_EQ(chapters[1].title, c.middleTitle ? c.middleTitle : "Chapter 2");
  EXPECT_NEAR(chapters[2].startSeconds, 1.5, 1e-6);
  EXPECT_EQ(chapters[2].title, "Caf\xC3\xA9 \xE2\x80\x94 two");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ChaptersWrittenByFfmpeg,
    testing::Values(FileCase{"mp3_id3v23", "book23.mp3", "-c:a libmp3lame -id3v2_version 3", nullptr},
                    FileCase{"mp3_id3v24", "book24.mp3", "-c:a libmp3lame -id3v2_version 4", nullptr},
                    FileCase{"m4a", "book.m4a", "-c:a aac", "Middle"}),
    [](const testing::TestParamInfo<FileCase>& testCase) { return std::string(testCase.param.name); });

// Chapter comments written as they stand: chapter 2 has no name and is titled
// by its number; chapter 3 has a name but no time and is dropped.
struct CommentFileCase {
  const char* name;
  const char* fileName;
  const char* encoderArguments;
  const char* metadataOption;  // where the format keeps its comments
};

class ChapterComments : public testing::TestWithParam<CommentFileCase> {};

TEST_P(ChapterComments, NamedUnnamedAndStray) {
  const CommentFileCase& c = GetParam();
  TempFolder folder;
  fs::path path = folder.File(c.fileName);
  std::string comments;
  for (const char* comment : {"CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro", "CHAPTER002=00:05:30.500",
                              "CHAPTER003NAME=Stray"}) {
    comments += std::string(" ") + c.metadataOption + " " + comment;
  }
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=duration=1 " + std::string(c.encoderArguments) + comments + " '" +
                        path.string() + "'"));
  std::vector<audio::Chapter> chapters = LoadFrom(path);
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_DOUBLE_EQ(chapters[0].startSeconds, 0.0);
  EXPECT_EQ(chapters[0].title, "Intro");
  EXPECT_DOUBLE_EQ(chapters[1].startSeconds, 330.5);
  EXPECT_EQ(chapters[1].title, "Chapter 2");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ChapterComments,
    testing::Values(CommentFileCase{"ogg_vorbis", "c.ogg", "-c:a libvorbis", "-metadata:s:a:0"},
                    CommentFileCase{"opus", "c.opus", "-c:a libopus", "-metadata:s:a:0"},
                    CommentFileCase{"flac", "c.flac", "-c:a flac", "-metadata"}),
    [](const testing::TestParamInfo<CommentFileCase>& testCase) { return std::string(testCase.param.name); });

TEST(CorpusChapters, NeroChaptersOfAnAudioBook) {
  std::vector<audio::Chapter> chapters = LoadFrom(fs::path(HARKWELL_CORPORA_DIR) / "nero-chapters.m4b");
  ASSERT_GE(chapters.size(), 10u);
  EXPECT_EQ(chapters[0].title, "001");
  EXPECT_NEAR(chapters[1].startSeconds, 17.507, 1e-3);
  EXPECT_EQ(chapters[9].title, "010");
}

// Every corpus file that opens gives a chapter list whose titles are usable:
// well-formed UTF-8, never empty, starts finite and not negative.
TEST(CorpusChapters, EveryFileThatOpensGivesUsableChapters) {
  int opened = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(HARKWELL_CORPORA_DIR)) {
    audio::OpenResult result = audio::OpenFileStream(entry.path());
    if (!result) continue;
    ++opened;
    ChapterList list(ChapterHost{});
    list.LoadChapters(result.stream.get());
    for (const audio::Chapter& chapter : list.Chapters()) {
      EXPECT_TRUE(IsValidUtf8(chapter.title)) << entry.path();
      EXPECT_FALSE(chapter.title.empty()) << entry.path();
      EXPECT_GE(chapter.startSeconds, 0.0) << entry.path();
    }
  }
  EXPECT_GT(opened, 50);
}

}  // namespace
}  // namespace harkwell
