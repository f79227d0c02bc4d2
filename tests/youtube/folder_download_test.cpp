// Saving a video's audio to the Downloads folder under its title: the file
// name rules, the ".part" staging, never a file replaced, never a file
// outside the folder, nothing left behind by a failure.
#include "youtube/folder_download.h"

#include <gtest/gtest.h>

#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using testing::FakeYtdlp;
using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;
namespace fs = std::filesystem;

// Folders are listed as well as files, under relative paths. Sorting makes the comparison
// independent of directory order.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DownloadFileName, KeepsTheTitleReadableAndOneFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"Song: \"Live\" <HD> a/b\\c|d?e*", "Song   Live   HD  a b c d e"},
      {"  Caf\xc3\xa9\t\n  ", "Café"},
      {"..", "video"},
      {"../../etc/passwd", "etc passwd"},
      {"\"*/:<>?\\|", "video"},
      {"", "video"},
      {".hidden", "hidden"},
      {"a\x01\x1f\x7f" "b", "ab"},
  };
  for (const auto& [title, expected] : cases) EXPECT_EQ(DownloadFileName(title), expected) << title;
  // Plain ASCII is cut at 150 characters.
  EXPECT_EQ(DownloadFileName(std::string(400, 'x')), std::string(150, 'x'));
  // 150 three-byte characters would be 450 bytes, beyond a file name's 255.
  std::string japanese;
  for (int i = 0; i < 150; ++i) japanese += "\xe6\x97\xa5";
  // 198 bytes is 66 whole three-byte characters, so the cut is made in bytes and falls between
  // characters.
  EXPECT_EQ(DownloadFileName(japanese).size(), 198u);
}

// folder_ is declared first because ytdlp_ and downloads_ are built from its path. downloads_ is
// not created in advance; the listing below shows DownloadToFolder creates it.
class FolderDownloadTest : public ::testing::Test {
 protected:
  // Download passes no cancel flag and returns the saved file name, or nothing on failure.
  std::optional<std::string> Download(const std::string& id, const std::string& title) {
    return DownloadToFolder(ytdlp_.Program(), downloads_, "https://www.youtube.com", {id, title, "", ""}, nullptr);
  }

  TemporaryFolder folder_;
  FakeYtdlp ytdlp_{folder_.Path()};
  fs::path downloads_ = folder_.Path() / "Downloads/Harkwell/YouTube";
};

TEST_F(FolderDownloadTest, SavesUnderTheTitleThroughAPartNameAndNeverReplacesAFile) {
  EXPECT_EQ(Download("vid00000001", "My Song"), "My Song.m4a");
  EXPECT_EQ(ReadFile(downloads_ / "My Song.m4a"), "fake audio of vid00000001");
  const std::vector<std::string> arguments = ytdlp_.Calls().at(0);
  // The positions checked here assume yt-dlp gets exactly 13 arguments; a change in their order
  // moves these indices.
  ASSERT_EQ(arguments.size(), 13u);
  EXPECT_EQ(arguments[7], "--no-overwrites");
  EXPECT_EQ(arguments[8], "--embed-chapters");
  // yt-dlp's template holds no title, only a ".part" name of this program's.
  const fs::path staged(arguments[10]);
  EXPECT_EQ(staged.parent_path(), downloads_);
  EXPECT_TRUE(staged.filename().string().starts_with("yt-vid00000001-"));
  EXPECT_TRUE(staged.filename().string().ends_with(".part.%(ext)s"));
  // The page address is the base URL, then "/watch?v=", then the id.
  EXPECT_EQ(arguments[12], "https://www.youtube.com/watch?v=vid00000001");

  // An existing file is never reused; each new title clash takes the next free number.
  WriteFile(downloads_ / "Other.m4a", "the user's own file");
  EXPECT_EQ(Download("vid00000002", "Other"), "Other (2).m4a");
  EXPECT_EQ(Download("vid00000003", "Other"), "Other (3).m4a");
  EXPECT_EQ(ReadFile(downloads_ / "Other.m4a"), "the user's own file");

  // Titles that would lead elsewhere stay inside the folder.
  EXPECT_EQ(Download("vid00000004", ".."), "video.m4a");
  EXPECT_EQ(Download("vid00000005", "../../outside"), "outside.m4a");
  // yt-dlp template syntax in a title stays literal, because only the program's ".part" name
  // reaches yt-dlp.
  EXPECT_EQ(Download("vid00000006", "%(id)s %(title)s"), "%(id)s %(title)s.m4a");
  EXPECT_EQ(Names(folder_.Path() / "Downloads"),
            (std::vector<std::string>{"Harkwell", "Harkwell/YouTube", "Harkwell/YouTube/%(id)s %(title)s.m4a",
                                      "Harkwell/YouTube/My Song.m4a", "Harkwell/YouTube/Other (2).m4a",
                                      "Harkwell/YouTube/Other (3).m4a", "Harkwell/YouTube/Other.m4a",
                                      "Harkwell/YouTube/outside.m4a", "Harkwell/YouTube/video.m4a"}));
}

TEST_F(FolderDownloadTest, AFailedOrCancelledDownloadLeavesNothing) {
  ytdlp_.SetScenario({{"failIds", {"gone0000000"}}});
  EXPECT_FALSE(Download("gone0000000", "Gone"));
  // An id such as "../x" is refused before anything is written.
  EXPECT_FALSE(Download("../x", "Bad id"));
  EXPECT_TRUE(Names(downloads_).empty());

  ytdlp_.SetScenario({{"hang", "download"}});
  // The flag is already set when the call starts, so the hanging download is cancelled and its
  // staging file removed.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(DownloadToFolder(ytdlp_.Program(), downloads_, "https://www.youtube.com", {"vid00000001", "T", "", ""},
                                &cancel));
  EXPECT_TRUE(Names(downloads_).empty());

  // A program path that does not exist fails the download.
  const YtdlpProgram missing{folder_.Path() / "nothing", {}};
  EXPECT_FALSE(DownloadToFolder(missing, downloads_, "https://www.youtube.com", {"vid00000001", "T", "", ""}, nullptr));
}

}  // namespace
}  // namespace harkwell
