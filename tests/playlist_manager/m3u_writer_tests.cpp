// The M3U / M3U8 writer on real files: its exact bytes, round trips through the
// program's own M3U reader, and saves that fail without harming the old file.
#include "playlist_manager/m3u_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "playlist/m3u_reader.h"
#include "playlist_manager/playlist_manager_test_files.h"

namespace harkwell {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

namespace fs = std::filesystem;

// The output starts with the byte order mark and "#EXTM3U", then one CRLF-ended line per location.
// An empty queue still gets the header.
TEST(M3uWriter, WritesByteOrderMarkHeaderAndOneCrLfLinePerLocation) {
  EXPECT_EQ(FormatM3uPlaylist({"/music/a.mp3", "http://radio.example/live"}),
            "\xEF\xBB\xBF#EXTM3U\r\n/music/a.mp3\r\nhttp://radio.example/live\r\n");
  EXPECT_EQ(FormatM3uPlaylist({}), "\xEF\xBB\xBF#EXTM3U\r\n");
}

// Text with '%', non-ASCII letters or backslashes is written unchanged. A path with a newline, a
// trailing blank or bytes that are not valid UTF-8 becomes a file URI with percent escapes, and
// its own '%' turns into %25. URLs keep their form with only CR and LF escaped.
TEST(M3uWriter, EncodesOnlyWhatTheReaderCouldNotGiveBack) {
  struct Case {
    std::string location;
    std::string line;
  };
  const Case cases[] = {
      {"/music/100% Hits/Ça va.mp3", "/music/100% Hits/Ça va.mp3"},
      {"C:\\Music\\a b.mp3", "C:\\Music\\a b.mp3"},
      {"/music/two\nlines.mp3", "file:///music/two%0Alines.mp3"},
      {"/music/trailing blank ", "file:///music/trailing%20blank%20"},
      {"/music/50%\xE9t\xE9.mp3", "file:///music/50%25%E9t%E9.mp3"},
      {"http://radio.example/a\r\nb", "http://radio.example/a%0D%0Ab"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.location);
    EXPECT_EQ(M3uLineFor(testCase.location), testCase.line);
  }
}

// The queue covers each tricky kind, including a repeated entry at the end that must be kept. It
// lives under a folder that does not exist, so nothing on disk can expand or replace what is read
// back.
TEST(M3uWriter, SavedQueueReadsBackUnchangedAsM3uAndM3u8) {
  const std::vector<std::string> queue = {
      "/nonexistent-harkwell/Music/Beyoncé/Déjà Vu.mp3",
      "/nonexistent-harkwell/Музыка/Песня.flac",
      "/nonexistent-harkwell/日本/曲.ogg",
      "http://radio.example:8000/live?station=1&format=mp3",
      "https://secure.example/podcast/episode%201.mp3",
      "ftp://files.example/pub/track.wav",
      "C:\\Music\\Windows Entry.mp3",
      "/nonexistent-harkwell/100% sure/#1 hit.mp3",
      "/nonexistent-harkwell/odd\nname.mp3",
      "/nonexistent-harkwell/latin1-\xE9t\xE9.mp3",
      "/nonexistent-harkwell/trailing tab\t",
      "/nonexistent-harkwell/Music/Beyoncé/Déjà Vu.mp3",
  };
  ScratchFolder folder;
  // Both extensions get the same bytes, byte order mark included.
  for (const char* name : {"list.m3u", "list.m3u8"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteM3uPlaylist(folder / name, queue));
    EXPECT_EQ(ReadM3u(folder / name), queue);
    EXPECT_EQ(ReadBytes(folder / name).substr(0, 3), "\xEF\xBB\xBF");
  }
}

// Replacing the file keeps its 0640 mode and leaves no second file in the folder.
TEST(M3uWriter, ReplacesAnExistingPlaylistKeepingItsPermissions) {
  ScratchFolder folder;
  const std::string path = folder / "old.m3u";
  WriteBytes(path, "#EXTM3U\n/old/entry.mp3\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteM3uPlaylist(path, {"/new/entry.mp3"}));
  EXPECT_EQ(ReadM3u(path), (std::vector<std::string>{"/new/entry.mp3"}));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"old.m3u"}));
}

TEST(M3uWriter, NewPlaylistGetsTheUsualPermissions) {
  ScratchFolder folder;
  // With umask 022 the new file is expected at 0644. The umask is restored at once so later tests
  // see the old mask.
  const mode_t previous = ::umask(022);
  const bool saved = WriteM3uPlaylist(folder / "new.m3u", {"/a.mp3"});
  ::umask(previous);
  ASSERT_TRUE(saved);
  EXPECT_EQ(fs::status(folder / "new.m3u").permissions(), fs::perms(0644));
}

// Saving through the link rewrites real.m3u, and link.m3u is still a symbolic link afterwards.
TEST(M3uWriter, SavingThroughASymbolicLinkReplacesItsTarget) {
  ScratchFolder folder;
  WriteBytes(folder / "real.m3u", "/old.mp3\n");
  fs::create_symlink("real.m3u", folder / "link.m3u");
  ASSERT_TRUE(WriteM3uPlaylist(folder / "link.m3u", {"/new.mp3"}));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.m3u")));
  EXPECT_EQ(ReadM3u(folder / "real.m3u"), (std::vector<std::string>{"/new.mp3"}));
}

// The file size limit makes the write itself fail half-way, as a full disk would.
TEST(M3uWriter, FailedWriteLeavesTheOldPlaylistIntactAndNoTemporaryFile) {
  ScratchFolder folder;
  const std::string path = folder / "keep.m3u";
  const std::string oldContent = "#EXTM3U\r\n/old/one.mp3\r\n";
  WriteBytes(path, oldContent);
  // Each line is 42 characters plus CRLF, so 44 bytes. Fifty lines come to 2200 bytes, far past
  // the 256-byte limit.
  const std::vector<std::string> longQueue(50, "/a/rather/long/path/to/some/music/file.mp3");

  rlimit previousLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it makes
  // the write fail with an error instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previousLimit;
  // Only the soft limit is lowered, so the process can raise it back afterwards.
  small.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = WriteM3uPlaylist(path, longQueue);
  ::setrlimit(RLIMIT_FSIZE, &previousLimit);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadBytes(path), oldContent);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"keep.m3u"}));
}

// A directory at the target, a missing parent folder, an empty path and a path with an embedded
// NUL all fail. The directory survives and no other file appears.
TEST(M3uWriter, UnwritablePlacesFailCleanly) {
  ScratchFolder folder;
  fs::create_directory(folder / "taken.m3u");
  EXPECT_FALSE(WriteM3uPlaylist(folder / "taken.m3u", {"/a.mp3"}));
  EXPECT_TRUE(fs::is_directory(folder / "taken.m3u"));
  EXPECT_FALSE(WriteM3uPlaylist(folder / "missing/list.m3u", {"/a.mp3"}));
  EXPECT_FALSE(WriteM3uPlaylist("", {"/a.mp3"}));
  // The explicit length 12 keeps the NUL and "b.m3u" inside the view.
  EXPECT_FALSE(WriteM3uPlaylist(std::string_view("/tmp/a\0b.m3u", 12), {"/a.mp3"}));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"taken.m3u"}));
}

}  // namespace
}  // namespace harkwell
