// The YouTube module through its command numbers: the dialog or the warning
// without yt-dlp, the diagnostics box (yt-dlp's version, the JavaScript
// runtime), clearing the cache after the question, saving to the Downloads
// folder, and the end of the program cancelling a download in progress.
#include "youtube/youtube_module.h"

#include <gtest/gtest.h>

#include "base/command_ids.h"
#include "settings/settings.h"
#include "youtube/youtube_diagnostics.h"
#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using testing::FakeUiPort;
using testing::FakeYtdlp;
using testing::PumpUntil;
using testing::RecordingPlayer;
using testing::TemporaryFolder;
using testing::WriteFile;
namespace fs = std::filesystem;

// The script is made executable for its owner, so it can stand on the test PATH as deno or node.
void WriteScript(const fs::path& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all);
}

class YouTubeModuleTest : public ::testing::Test {
 protected:
  // The settings point at the fake program. Tests change ytdlpPath to check a missing path or an
  // empty one.
  YouTubeModuleTest() { settings_.ytdlpPath = ytdlp_.Program().path.string(); }

  // Run finds the route whose first-to-last range holds the command and calls its handler with 0
  // as the second argument, the way a menu command would. A command no route owns fails the test.
  void Run(int command) {
    for (const CommandRoute& route : module_.Commands()) {
      if (command >= route.first && command <= route.last) return route.handle(command, 0);
    }
    FAIL() << "no route for " << command;
  }
  fs::path Home() const { return folder_.Path() / "home"; }

  TemporaryFolder folder_;
  FakeYtdlp ytdlp_{folder_.Path()};
  FakeUiPort port_;
  RecordingPlayer player_;
  Settings settings_;
  fs::path runtimes_ = folder_.Path() / "runtimes";
  // The environment's HOME is inside the test folder, and PATH holds only the runtimes folder, so
  // the runtime lookup sees only scripts the test writes.
  YouTubeModule module_{port_, settings_, player_,
                        YouTubeModuleParts{testing::TestEnvironment({{"HOME", Home().string()},
                                                                     {"PATH", runtimes_.string()}}),
                                           {}, [] { return false; }}};
};

// This fixes the module's three route starts, its single window message and its single dialog id
// at these values.
TEST_F(YouTubeModuleTest, OwnsItsNumbers) {
  std::vector<int> commands;
  for (const CommandRoute& route : module_.Commands()) commands.push_back(route.first);
  EXPECT_EQ(commands, (std::vector<int>{105, 118, 119}));
  ASSERT_EQ(module_.Messages().size(), 1u);
  EXPECT_EQ(module_.Messages()[0].message, 1029);
  EXPECT_EQ(module_.Dialogs(), std::vector<int>{750});
}

TEST_F(YouTubeModuleTest, CtrlYOpensTheDialogOnlyWithAYtdlp) {
  // With a runnable program, the dialog opens and no message box appears.
  Run(command::kYouTube);
  EXPECT_EQ(port_.dialogs, std::vector<int>{dialog::kYouTube});
  EXPECT_TRUE(port_.shown.empty());

  // A path with no file behind it shows a warning box instead of the dialog, so dialogs stays at
  // one.
  settings_.ytdlpPath = (folder_.Path() / "missing").string();
  Run(command::kYouTube);
  EXPECT_EQ(port_.dialogs.size(), 1u);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].text, "yt-dlp is not configured. Please set the yt-dlp path in Options > YouTube tab.");
  EXPECT_EQ(port_.shown[0].caption, "YouTube");
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Warning);
}

TEST_F(YouTubeModuleTest, TheDiagnosticsNameTheVersionAndTheJavaScriptRuntime) {
  struct Case {
    std::string deno;  // empty: none on the path
    std::string node;
    std::string line;
  };
  // No runtime gives "not found" and node 18 is too old, while node 20 is accepted. deno is chosen
  // even when an old node is present, and only "deno <version>" from its first line is reported.
  const Case cases[] = {
      {"", "", "JavaScript runtime for YouTube: not found: current YouTube needs deno, or node 20 or newer"},
      {"", "v18.19.0", "JavaScript runtime for YouTube: node v18.19.0 (too old: node 20 or newer is needed)"},
      {"", "v20.11.1", "JavaScript runtime for YouTube: node v20.11.1"},
      {"deno 2.1.4 (stable, release, x86_64-unknown-linux-gnu)\nv8 13.0", "v18.0.0",
       "JavaScript runtime for YouTube: deno 2.1.4"},
  };
  // The scenario fixes the version string the program prints, so the expected text below can be
  // written out in full.
  ytdlp_.SetScenario({{"version", "2025.01.15"}});
  for (const Case& test : cases) {
    // The runtimes folder is rebuilt for each case, so no script from one case survives into the
    // next.
    fs::remove_all(runtimes_);
    fs::create_directories(runtimes_);
    if (!test.deno.empty()) WriteScript(runtimes_ / "deno", "printf '" + test.deno + "\\n'");
    if (!test.node.empty()) WriteScript(runtimes_ / "node", "echo " + test.node);
    port_.shown.clear();
    Run(command::kTestYouTubePlayback);
    // The diagnostics run in the background, so the test pumps until the box has been shown.
    ASSERT_TRUE(PumpUntil(port_, [this] { return !port_.shown.empty(); }));
    const FakeUiPort::Shown& box = port_.shown[0];
    EXPECT_EQ(box.caption, "Test YouTube playback");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    // Only the path, the version and the runtime line change between cases; libmpv is reported as
    // not available here.
    EXPECT_EQ(box.text, "yt-dlp is working.\n\nPath: " + settings_.ytdlpPath + "\nVersion: 2025.01.15\n" + test.line +
                            "\n\nlibmpv (for video / fallback): not available\n"
                            "If a YouTube video still fails, check the log file at:\n");
  }

  // An empty version counts as a failure to run, which gives an error box with only the path.
  ytdlp_.SetScenario({{"version", ""}});
  port_.shown.clear();
  Run(command::kTestYouTubePlayback);
  ASSERT_TRUE(PumpUntil(port_, [this] { return !port_.shown.empty(); }));
  EXPECT_EQ(port_.shown[0].text, "yt-dlp is present but failed to run.\n\nPath: " + settings_.ytdlpPath);
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Error);

  // With no path set, the warning appears at once without any pumping, so no background run takes
  // place.
  settings_.ytdlpPath.clear();
  port_.shown.clear();
  Run(command::kTestYouTubePlayback);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Warning);
  EXPECT_TRUE(port_.shown[0].text.starts_with("yt-dlp not found."));
}

TEST_F(YouTubeModuleTest, ClearingTheCacheAsksWithItsSizeAndSaysHowManyFilesWent) {
  // There is no XDG_CACHE_HOME, so the cache folder sits under HOME/.cache. The audio file is 1.5
  // MiB.
  const fs::path cache = Home() / ".cache/Harkwell/YouTubeCache";
  WriteFile(cache / "yt-a.m4a", std::string(1572864, 'a'));
  WriteFile(cache / "yt-a.v2", "");
  // Answering no leaves the files in place and shows nothing further.
  port_.yesAnswer = false;
  Run(command::kClearYouTubeCache);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_TRUE(fs::exists(cache / "yt-a.m4a"));

  port_.yesAnswer = true;
  Run(command::kClearYouTubeCache);
  ASSERT_EQ(port_.shown.size(), 1u);
  // Both the audio file and the .v2 file are counted, which makes 2.
  EXPECT_EQ(port_.shown[0].text, "Removed 2 cached files.");
  EXPECT_EQ(port_.shown[0].caption, "Clear YouTube cache");
  EXPECT_FALSE(fs::exists(cache / "yt-a.m4a"));
}

TEST_F(YouTubeModuleTest, DownloadsGoToTheDownloadsFolderAndTheEndCancelsThem) {
  // The file is named after the title with "/" turned into a space, giving three spaces, and it
  // lands in Downloads/Harkwell/YouTube.
  module_.DownloadVideo({"vid00000001", "A / Title", "", ""});
  ASSERT_TRUE(PumpUntil(port_, [this] { return module_.Jobs().Running() == 0; }));
  // After the job ends, one more queue run delivers its finishing task.
  port_.RunQueuedTasks();
  EXPECT_TRUE(fs::exists(Home() / "Downloads/Harkwell/YouTube/A   Title.m4a"));

  // The scenario makes download runs hang. The wait below for 3 logged calls, from both downloads
  // and the playback, ensures all three runs have started.
  ytdlp_.SetScenario({{"hang", "download"}});
  module_.DownloadVideo({"vid00000002", "Never", "", ""});
  module_.Playback().Play("vid00000003");
  ASSERT_TRUE(PumpUntil(port_, [this] { return ytdlp_.Calls().size() == 3; }));
  const auto started = std::chrono::steady_clock::now();
  // Running every stop step in order must end the hung runs within 5 s. It must also leave no
  // partial file beside the finished one.
  for (const StopStep& step : module_.StopSteps()) step.run();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(module_.Jobs().Running(), 0);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Home() / "Downloads/Harkwell/YouTube")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"A   Title.m4a"});
}

TEST(YouTubeDiagnosticsText, NodeVersions) {
  // Major version 20 or higher passes, with or without the leading v. Lower versions, an empty
  // string, a bare v, or a non-digit after v all fail.
  for (const char* recent : {"v20.0.0", "v22.1.0", "20.5", "v100.0.0"}) EXPECT_TRUE(IsNodeRecentEnough(recent)) << recent;
  for (const char* old : {"v18.19.0", "v8.0.0", "", "v", "vx20"}) EXPECT_FALSE(IsNodeRecentEnough(old)) << old;
  // The line is cut at its end, and trailing spaces and the CR are trimmed.
  EXPECT_EQ(FirstLine("2023.03.04 \r\nmore"), "2023.03.04");
}

}  // namespace
}  // namespace harkwell
