// How one playlist entry becomes queue locations: URLs, absolute, Windows and
// relative paths, backslash separators, file URIs and folder entries.
#include "playlist/playlist_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "playlist/playlist_test_files.h"

namespace harkwell {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;
using testing::Touch;

// PlaylistFolderOf keeps everything up to and including the last '/'. A bare file name therefore
// gives an empty folder, and "/list.m3u" gives "/".
TEST(PlaylistEntry, PlaylistFolderIsUpToTheLastSlash) {
  EXPECT_EQ(PlaylistFolderOf("/home/u/Music/list.m3u"), "/home/u/Music/");
  EXPECT_EQ(PlaylistFolderOf("/list.m3u"), "/");
  EXPECT_EQ(PlaylistFolderOf("list.m3u"), "");
  // A backslash is an ordinary name character on Linux.
  EXPECT_EQ(PlaylistFolderOf("/m/odd\\name.m3u"), "/m/");
}

TEST(PlaylistEntry, LocationsBeforeTheFileSystemIsAsked) {
  // Each case pairs the entry text with what LocatePlaylistEntry returns for folder "/m/". Only
  // backslash entries get a slash-separated alternative. No file is looked at here, so the
  // alternative is just a candidate that ResolvePlaylistEntry may or may not use.
  const struct {
    const char* text;
    const char* location;
    const char* alternative;  // nullptr when none
  } cases[] = {
      {"sub/a.mp3", "/m/sub/a.mp3", nullptr},
      {"../up/a.mp3", "/m/../up/a.mp3", nullptr},  // joined without normalising
      {"/abs/a.mp3", "/abs/a.mp3", nullptr},
      {"C:\\x.mp3", "C:\\x.mp3", nullptr},  // written on Windows: kept as text
      {"d:/x.mp3", "d:/x.mp3", nullptr},
      {"\xC3\xA9:x", "\xC3\xA9:x", nullptr},  // the drive test counts characters, not bytes
      {"C:", "/m/C:", nullptr},              // too short for a drive path
      {"HTTP://Radio.example/stream", "HTTP://Radio.example/stream", nullptr},
      {"https://a/b", "https://a/b", nullptr},
      {"Ftp://a/b.mp3", "Ftp://a/b.mp3", nullptr},
      {"rtsp://a/b", "/m/rtsp://a/b", nullptr},
      {"file:///home/u/My%20Song.mp3", "/home/u/My Song.mp3", nullptr},
      {"sub\\deeper\\a.mp3", "/m/sub\\deeper\\a.mp3", "/m/sub/deeper/a.mp3"},
      {"\\root\\a.mp3", "/m/\\root\\a.mp3", "/m//root/a.mp3"},
  };
  // The table shows three outcomes. Text is kept as written for http, https and ftp URLs in any
  // letter case, for absolute paths and for drive paths of three or more characters. File URIs are
  // decoded to paths. Everything else, including rtsp URLs and a bare "C:", is joined to the
  // folder.
  for (const auto& c : cases) {
    // The folder argument already ends in '/', so joining is plain concatenation: "sub/a.mp3"
    // becomes "/m/sub/a.mp3".
    const EntryLocation entry = LocatePlaylistEntry(c.text, "/m/");
    EXPECT_EQ(entry.location, c.location) << c.text;
    if (c.alternative == nullptr) {
      EXPECT_FALSE(entry.alternative.has_value()) << c.text;
    } else {
      // value_or("") turns a missing alternative into a failed comparison rather than an
      // exception.
      EXPECT_EQ(entry.alternative.value_or(""), c.alternative) << c.text;
    }
  }
}

// Percent escapes decode in either hex case, and a "localhost" host counts the same as an empty
// one. No path is returned for another host, a cut-off or non-hex escape, an escaped NUL, another
// scheme, or a URI without "//".
TEST(PlaylistEntry, FileUris) {
  EXPECT_EQ(FileUriToPath("file:///a/%C3%A9t%c3%a9.mp3").value_or("-"), "/a/\xC3\xA9t\xC3\xA9.mp3");
  EXPECT_EQ(FileUriToPath("file://localhost/a/b.mp3").value_or("-"), "/a/b.mp3");
  for (const char* bad : {"file://server/a.mp3", "file:///a%2", "file:///a%zz.mp3", "file:///etc/passwd%00.mp3",
                          "http://a/b", "file:relative"}) {
    EXPECT_FALSE(FileUriToPath(bad).has_value()) << bad;
  }
}

// Of two backslash entries, only the one whose slash form names an existing file is queued in that
// form. The missing one is queued as its text joined to the folder.
TEST(PlaylistEntry, BackslashEntryUsesSlashFormOnlyWhenItExists) {
  TempFolder folder;
  Touch(folder / "sub/deeper/a.mp3");
  std::vector<std::string> list;
  ResolvePlaylistEntry("sub\\deeper\\a.mp3", folder.Prefix(), list);
  ResolvePlaylistEntry("sub\\missing.mp3", folder.Prefix(), list);
  EXPECT_THAT(list, ElementsAre(folder / "sub/deeper/a.mp3", folder / "sub\\missing.mp3"));
}

// A folder entry adds its audio files in name order and skips cover.jpg. "album" also reaches
// cd2/01.flac, so subfolders are walked, and "album\\cd2" adds that file a second time through its
// slash form. Entries that are neither folders nor existing files go in unchecked.
TEST(PlaylistEntry, FolderEntryExpandsToItsAudioFilesAndFilesAreNotChecked) {
  TempFolder folder;
  Touch(folder / "album/02.ogg");
  Touch(folder / "album/01.mp3");
  Touch(folder / "album/cover.jpg");
  Touch(folder / "album/cd2/01.flac");
  std::vector<std::string> list;
  ResolvePlaylistEntry("album", folder.Prefix(), list);
  ResolvePlaylistEntry("album\\cd2", folder.Prefix(), list);
  ResolvePlaylistEntry("notes.txt", folder.Prefix(), list);  // neither existing nor audio: kept
  ResolvePlaylistEntry("http://host/album", folder.Prefix(), list);
  EXPECT_THAT(list, ElementsAre(folder / "album/01.mp3", folder / "album/02.ogg", folder / "album/cd2/01.flac",
                                folder / "album/cd2/01.flac", folder / "notes.txt", "http://host/album"));
}

TEST(PlaylistEntry, WindowsDrivePathIsNeverLookedUpInTheWorkingFolder) {
  TempFolder folder;
  // The file sits under a folder literally named "C:\\Music" inside the temp folder. That temp
  // folder becomes the working folder, so a lookup relative to the working folder would find the
  // entry.
  Touch(folder / "C:\\Music/a.mp3");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Prefix());
  std::vector<std::string> list;
  // The folder argument "/m/" does not exist, so only a working-folder lookup could expand this
  // entry.
  ResolvePlaylistEntry("C:\\Music", "/m/", list);
  // Restored before folder's destructor removes the directory that is still the working folder.
  std::filesystem::current_path(previous);
  // Only the text comes back, so the drive path was kept as written and never expanded.
  EXPECT_THAT(list, ElementsAre("C:\\Music"));
}

}  // namespace
}  // namespace harkwell
