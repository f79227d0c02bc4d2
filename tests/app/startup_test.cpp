// The command line's file arguments and the hand-over decision.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "support_fakes/fifo_file.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// Relative arguments are resolved against the current directory, so the test switches into its own
// folder and switches back before cleaning up.
TEST(Startup, OnlyExistingFilesAndFoldersCountAndBecomeAbsolute) {
  const fs::path folder = fs::temp_directory_path() / ("harkwell-startup-" + std::to_string(::getpid()));
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "a.mp3") << "x";
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  // argv[0] is the program name and is skipped. The missing file, the URL and the empty string are
  // all dropped, and the ./sub/../a.mp3 path collapses to the same absolute a.mp3, which is kept a
  // second time.
  const char* argv[] = {"harkwell", "a.mp3", "missing.mp3", "http://example.com/stream", "sub", "", "./sub/../a.mp3"};
  const std::vector<std::string> files = FileArguments(7, argv);
  // The current directory is restored before the folder is deleted, so the process is never left
  // inside a removed directory.
  fs::current_path(previous);
  fs::remove_all(folder);
  EXPECT_EQ(files, (std::vector<std::string>{(folder / "a.mp3").string(), (folder / "sub").string(),
                                             (folder / "a.mp3").string()}));
}

// A FIFO named like a song is no file argument (the program would freeze
// opening it); a folder plays like Add Folder; a playlist brings its entries.
TEST(Startup, FifosAreSkippedAndFoldersExpandLikeAddFolder) {
  const fs::path folder = fs::temp_directory_path() / ("harkwell-startup-fifo-" + std::to_string(::getpid()));
  fs::create_directories(folder / "album" / "cd2");
  // b.mp3 is created before a.mp3, yet a.mp3 comes first in the queue; the file in the cd2
  // subfolder is included, and cover.jpg is left out.
  for (const char* name : {"album/b.mp3", "album/a.mp3", "album/cd2/c.ogg", "album/cover.jpg", "single.mp3"}) {
    std::ofstream(folder / name) << "x";
  }
  // The playlist entry is a relative name, and it ends up as single.mp3 in the playlist's own
  // folder.
  std::ofstream(folder / "list.m3u") << "single.mp3\n";
  ASSERT_TRUE(testing::MakeFifo(folder / "pipe.mp3"));
  const std::string album = (folder / "album").string();
  const std::string pipe = (folder / "pipe.mp3").string();
  const std::string list = (folder / "list.m3u").string();
  const char* argv[] = {"harkwell", pipe.c_str(), album.c_str(), list.c_str()};
  const std::vector<std::string> files = FileArguments(4, argv);
  // FileArguments only filters: the folder and the playlist stay as they are, and expanding them
  // is InitialQueue's job.
  EXPECT_EQ(files, (std::vector<std::string>{album, list}));
  const PlayQueue queue = InitialQueue(files, PlaylistQueueHooks());
  fs::remove_all(folder);
  EXPECT_EQ(queue.entries, (std::vector<std::string>{(folder / "album/a.mp3").string(), (folder / "album/b.mp3").string(),
                                                     (folder / "album/cd2/c.ogg").string(),
                                                     (folder / "single.mp3").string()}));
  // The queue holds entries, but none of them is selected yet.
  EXPECT_EQ(queue.current, -1);
}

TEST(Startup, HandoverIsWantedUnlessSeveralCopiesAreAllowedAndNoFileWasGiven) {
  EXPECT_TRUE(HandoverWanted(false, {}));
  EXPECT_TRUE(HandoverWanted(false, {"/a.mp3"}));
  EXPECT_TRUE(HandoverWanted(true, {"/a.mp3"}));
  // Hand-over is skipped only when both hold: the first argument is true and no file was given.
  EXPECT_FALSE(HandoverWanted(true, {}));
}

}  // namespace
}  // namespace harkwell
