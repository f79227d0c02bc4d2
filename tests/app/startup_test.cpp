// The command line's file arguments and the hand-over decision.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

TEST(Startup, OnlyExistingFilesAndFoldersCountAndBecomeAbsolute) {
  const fs::path folder = fs::temp_directory_path() / ("harkwell-startup-" + std::to_string(::getpid()));
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "a.mp3") << "x";
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  const char* argv[] = {"harkwell", "a.mp3", "missing.mp3", "http://example.com/stream", "sub", "", "./sub/../a.mp3"};
  const std::vector<std::string> files = FileArguments(7, argv);
  fs::current_path(previous);
  fs::remove_all(folder);
  EXPECT_EQ(files, (std::vector<std::string>{(folder / "a.mp3").string(), (folder / "sub").string(),
                                             (folder / "a.mp3").string()}));
}

TEST(Startup, HandoverIsWantedUnlessSeveralCopiesAreAllowedAndNoFileWasGiven) {
  EXPECT_TRUE(HandoverWanted(false, {}));
  EXPECT_TRUE(HandoverWanted(false, {"/a.mp3"}));
  EXPECT_TRUE(HandoverWanted(true, {"/a.mp3"}));
  EXPECT_FALSE(HandoverWanted(true, {}));
}

}  // namespace
}  // namespace harkwell
