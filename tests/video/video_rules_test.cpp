// The rules around the player that need no player: which locations reach
// mpv, the option table, and the screenshot folder and names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>

#include "video/playable_location.h"
#include "video/player_options.h"
#include "video/screenshot_file.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// PlayableLocation gives the location mpv is handed, or nothing when it refuses it. The cases show
// that http and https addresses in any letter case pass unchanged, and that absolute paths pass
// whole. Relative paths, "-" among them, are joined to the current directory. Every other scheme
// is refused, and so are a CR/LF inside an address, an embedded NUL and the empty string.
TEST(PlayableLocation, OnlyWebAddressesAndFilesReachThePlayer) {
  // An empty optional is the expected answer for every refused location.
  const std::optional<std::string> nothing;
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://www.youtube.com/watch?v=abc", "https://www.youtube.com/watch?v=abc"},
      {"HTTP://127.0.0.1:8080/a.webm", "HTTP://127.0.0.1:8080/a.webm"},
      {"/films/a.mkv", "/films/a.mkv"},
      // An absolute path is a file to mpv whatever it holds.
      {"/films/av://odd.mkv", "/films/av://odd.mkv"},
      {"films/a.mkv", (fs::current_path() / "films/a.mkv").string()},
      {"-", (fs::current_path() / "-").string()},
      {"av://lavfi:sine", nothing},
      {"lavfi://sine", nothing},
      {"memory://data", nothing},
      {"edl://a.mkv,0,10", nothing},
      {"ytdl://abc", nothing},
      {"ftp://127.0.0.1/a.mkv", nothing},
      {"file:///films/a.mkv", nothing},
      {"http://127.0.0.1/a.mkv\r\nHost: elsewhere", nothing},
      {std::string("/films/a\0b.mkv", 14), nothing},
      {"", nothing},
  };
  // Streaming the location into the failure message names the case that failed.
  for (const auto& [location, expected] : cases) EXPECT_EQ(PlayableLocation(location), expected) << location;
}

// The map's range constructor keeps the first pair when a name appears twice, so a repeated option
// would show its first value here.
std::map<std::string, std::string> AsMap(const std::vector<MpvOption>& options) {
  return {options.begin(), options.end()};
}

// Only the screenshot folder is set at first, so the checks below show the defaults. The second
// half changes three inputs on the same struct and rebuilds.
TEST(PlayerOptions, TheTableWithTheSettingsItTakes) {
  PlayerOptionInputs inputs;
  inputs.screenshotFolder = "/home/u/Pictures/Harkwell";
  PlayerSetup setup = BuildPlayerSetup(inputs);
  // operator[] inserts an empty string for a missing name, so an option the table lacks fails its
  // comparison instead of throwing.
  std::map<std::string, std::string> options = AsMap(setup.options);
  EXPECT_EQ(options["vo"], "gpu,x11");
  EXPECT_EQ(options["hwdec"], "auto");
  EXPECT_EQ(options["keep-open"], "yes");
  EXPECT_EQ(options["input-default-bindings"], "no");
  EXPECT_EQ(options["input-vo-keyboard"], "no");
  EXPECT_EQ(options["ytdl"], "yes");
  EXPECT_EQ(options["demuxer-max-bytes"], "150MiB");
  EXPECT_EQ(options["sub-auto"], "fuzzy");
  EXPECT_EQ(options["screenshot-directory"], "/home/u/Pictures/Harkwell");
  EXPECT_EQ(options["screenshot-format"], "png");
  EXPECT_EQ(options["hr-seek"], "yes");
  EXPECT_TRUE(setup.scriptOptions.empty());  // yt-dlp not known: mpv looks for it itself

  // Reusing the same inputs means only these three fields differ from the first build.
  inputs.videoOutput = "x11";
  inputs.hardwareDecoding = false;
  inputs.ytdlpPath = "/home/u/odd,name=1/yt-dlp";
  setup = BuildPlayerSetup(inputs);
  options = AsMap(setup.options);
  EXPECT_EQ(options["vo"], "x11");
  // With hardware decoding turned off, hwdec is "no" rather than being left out.
  EXPECT_EQ(options["hwdec"], "no");
  // One entry, kept whole: the list form would split the path at its comma.
  EXPECT_EQ(setup.scriptOptions, (std::vector<MpvOption>{{"ytdl_hook-ytdl_path", "/home/u/odd,name=1/yt-dlp"}}));
}

class ScreenshotFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("harkwell-shots-" + std::to_string(::getpid()));
    fs::create_directories(home_ / ".config");
  }
  // remove_all also deletes any files a test wrote into the fake home.
  void TearDown() override { fs::remove_all(home_); }
  // The returned lookup answers only HOME. It captures the path by value, so it does not depend on
  // the fixture while it is in use.
  EnvironmentLookup Environment() const {
    return [home = home_.string()](std::string_view name) -> std::optional<std::string> {
      if (name == "HOME") return home;
      return std::nullopt;
    };
  }
  fs::path home_;
};

// With no user-dirs.dirs the folder is HOME/Pictures/Harkwell. An XDG_PICTURES_DIR line with $HOME
// expanded replaces "Pictures", and without HOME the result is an empty path.
TEST_F(ScreenshotFileTest, TheFolderIsThePicturesFolderUnderHarkwell) {
  EXPECT_EQ(ScreenshotFolder(Environment()), home_ / "Pictures" / "Harkwell");
  // The temporary stream is flushed and closed at the end of the statement, before the next lookup
  // reads the file.
  std::ofstream(home_ / ".config" / "user-dirs.dirs")
      << "XDG_MUSIC_DIR=\"$HOME/Musique\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n";
  EXPECT_EQ(ScreenshotFolder(Environment()), home_ / "Images" / "Harkwell");
  EXPECT_EQ(ScreenshotFolder([](std::string_view) { return std::nullopt; }), fs::path());
}

// 3725.9 s is 3600 + 120 + 5.9, which gives 1-02-05 because the fraction is dropped. Slash and
// newline become spaces, a title of only spaces and dots becomes "Screenshot", and a negative time
// reads as 0-00-00.
TEST_F(ScreenshotFileTest, NamesSayTheVideoAndTheMomentAndNeverOverwrite) {
  EXPECT_EQ(ScreenshotPath(home_, "Harbour Film", 3725.9), home_ / "Harbour Film 1-02-05.png");
  EXPECT_EQ(ScreenshotPath(home_, "a/b\nc", 0), home_ / "a b c 0-00-00.png");
  EXPECT_EQ(ScreenshotPath(home_, " .. ", -4), home_ / "Screenshot 0-00-00.png");
  // A long title is cut between characters, never inside one.
  std::string title;
  // Each "é" takes two bytes, so the title is 200 bytes. The expected name keeps the first 120
  // bytes, which are 60 whole characters.
  for (int i = 0; i < 100; ++i) title += "é";
  const std::string name = ScreenshotPath(home_, title, 1).filename().string();
  EXPECT_EQ(name, title.substr(0, 120) + " 0-00-01.png");

  // The plain name and "(2)" are already taken, so the next free suffix is "(3)". 7.2 s rounds
  // down to 0-00-07.
  std::ofstream(home_ / "film 0-00-07.png") << "taken";
  std::ofstream(home_ / "film 0-00-07 (2).png") << "taken";
  EXPECT_EQ(ScreenshotPath(home_, "film", 7.2), home_ / "film 0-00-07 (3).png");
}

}  // namespace
}  // namespace harkwell
