// File names from the template (word tokens, strftime conversions, names that
// must stay inside the folder), formats, the XDG music folder and the rule
// that never overwrites an earlier recording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "audio/recording/recording_names.h"
#include "settings/settings.h"

namespace harkwell::audio {
namespace {

namespace fs = std::filesystem;

// Each field is set by hand and never normalised, so tm_wday and tm_yday have to agree with the
// other fields themselves: strftime's %A reads tm_wday, and the cases expect Friday from it. The
// single-digit month, hour, minute and second make the expected names show zero padding, for
// example minute 5 printed as 05.
std::tm FixedTime() {
  std::tm time{};
  time.tm_year = 2025 - 1900;
  time.tm_mon = 2;  // March
  time.tm_mday = 14;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  time.tm_wday = 5;
  time.tm_yday = 72;
  return time;
}

TEST(RecordingNames, TemplatesBecomeNames) {
  struct Case {
    std::string recordingTemplate;
    std::string name;
  };
  // The cases expect these rules. Long and short spellings of a word both work, and a token
  // repeats at each place it occurs. Braced text that is not a token, including one with a
  // different case such as {Year}, stays as typed. "%%" reaches strftime as an escaped percent
  // sign. Only slashes become underscores, so the dots of ".." stay. A 255-character name is kept,
  // but an empty or 300-character template gives the default name.
  const Case cases[] = {
      {"%Y-%m-%d_%H-%M-%S", "2025-03-14_09-05-07"},
      {"rec_{année}-{mois}-{jour}", "rec_2025-03-14"},
      {"{annee}{heure}{minute}{seconde}", "2025090507"},
      {"{year}.{month}.{day} {hour}h{min}m{second}s", "2025.03.14 09h05m07s"},
      {"{sec}{sec}-{minute}-{min}", "0707-05-05"},
      {"live %A {day}", "live Friday 14"},
      {"{unknown} {Year}", "{unknown} {Year}"},
      {"%%Y", "%Y"},
      // A separator cannot lead the file out of the recording folder.
      {"../../etc/{year}", ".._.._etc_2025"},
      {"/tmp/x", "_tmp_x"},
      // Nothing or too much to name a file: the default template instead.
      {"", "2025-03-14_09-05-07"},
      {std::string(300, 'a'), "2025-03-14_09-05-07"},
      {std::string(255, 'b'), std::string(255, 'b')},
  };
  // SCOPED_TRACE labels any failure in this iteration with the template that produced it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordingTemplate);
    EXPECT_EQ(FormatRecordingName(c.recordingTemplate, FixedTime()), c.name);
  }
}

// Both inputs are expected to come back with their surrounding braces and text untouched, and only
// the exact token spellings turned into strftime conversions.
TEST(RecordingNames, TokensAreReplacedAtEveryOccurrenceInTableOrder) {
  // "{min}" comes after "{minute}", so the longer word is never cut short.
  EXPECT_EQ(ReplaceTemplateTokens("{minute}{min}{year}{year}"), "%M%M%Y%Y");
  // The inserted conversion is not searched again.
  EXPECT_EQ(ReplaceTemplateTokens("{{year}day}"), "{%Yday}");
}

TEST(RecordingNames, FormatsAndExtensions) {
  // Settings 0 to 3 each pick their own extension, and every other value, negative or past the
  // end, is expected to fall back to .wav.
  const std::map<int, std::string> extensions{{0, ".wav"}, {1, ".mp3"}, {2, ".ogg"}, {3, ".flac"},
                                              {4, ".wav"}, {-1, ".wav"}, {99, ".wav"}};
  for (const auto& [setting, extension] : extensions) {
    EXPECT_EQ(RecordingExtension(RecordingFormatFromSetting(setting)), extension) << setting;
  }
  Settings settings;
  settings.recordingTemplate = "take";
  settings.recordingFormat = 2;
  // The file name is the template's expansion followed by the extension: "take" with setting 2
  // becomes "take.ogg".
  EXPECT_EQ(RecordingFileName(settings), "take.ogg");
}

// Gives each test a private HOME under the temporary folder, named after the process id so that
// concurrent test processes do not share it. TearDown deletes the whole tree.
class MusicFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("harkwell-music-" + std::to_string(::getpid()));
    fs::create_directories(home_ / ".config");
  }
  void TearDown() override { fs::remove_all(home_); }

  // The lookup reports HOME as the temporary folder and XDG_CONFIG_HOME only when a value is
  // passed in. It reports any other variable as unset.
  EnvironmentLookup Environment(std::optional<std::string> configHome = std::nullopt) const {
    return [home = home_.string(), configHome](std::string_view name) -> std::optional<std::string> {
      if (name == "HOME") return home;
      if (name == "XDG_CONFIG_HOME") return configHome;
      return std::nullopt;
    };
  }
  void WriteUserDirs(const fs::path& folder, const std::string& text) {
    fs::create_directories(folder);
    // The temporary ofstream is flushed and closed at the end of this statement, so the whole file
    // is on disk before MusicFolder reads it. Each call replaces the earlier contents.
    std::ofstream(folder / "user-dirs.dirs") << text;
  }

  fs::path home_;
};

TEST_F(MusicFolderTest, ReadsTheUserDirsFileAndFallsBackToMusic) {
  // With no user-dirs.dirs file yet, the Music folder under HOME is expected.
  EXPECT_EQ(MusicFolder(Environment()), home_ / "Music");  // no file

  WriteUserDirs(home_ / ".config",
                "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musique\"\n");
  EXPECT_EQ(MusicFolder(Environment()), home_ / "Musique");

  WriteUserDirs(home_ / ".config", "XDG_MUSIC_DIR=\"/srv/sounds\"\n");
  EXPECT_EQ(MusicFolder(Environment()), fs::path("/srv/sounds"));

  // The home folder itself means "disabled"; a relative path is not valid.
  WriteUserDirs(home_ / ".config", "XDG_MUSIC_DIR=\"$HOME/\"\n");
  // "$HOME/" names the home folder itself, and the expected answer is the same fallback as when no
  // file exists.
  EXPECT_EQ(MusicFolder(Environment()), home_ / "Music");
  WriteUserDirs(home_ / ".config", "XDG_MUSIC_DIR=\"Music\"\n");
  EXPECT_EQ(MusicFolder(Environment()), home_ / "Music");

  // With XDG_CONFIG_HOME set, the file in that folder is expected to win over home/.config, which
  // at this point still holds the relative "Music" line.
  WriteUserDirs(home_ / "xdg", "XDG_MUSIC_DIR=\"$HOME/Elsewhere\"\n");
  EXPECT_EQ(MusicFolder(Environment((home_ / "xdg").string())), home_ / "Elsewhere");
}

// An explicit recordingPath is expected back verbatim, trailing slash included. An empty one falls
// back to the music folder. With HOME unset as well, the current working directory is expected.
TEST_F(MusicFolderTest, FolderRules) {
  Settings settings;
  settings.recordingPath = "/data/rec/";
  EXPECT_EQ(RecordingFolder(settings, Environment()), fs::path("/data/rec/"));
  settings.recordingPath.clear();
  EXPECT_EQ(RecordingFolder(settings, Environment()), home_ / "Music");
  const EnvironmentLookup noHome = [](std::string_view) { return std::optional<std::string>(); };
  EXPECT_EQ(RecordingFolder(settings, noHome), fs::current_path());
}

TEST_F(MusicFolderTest, AnExistingRecordingIsNeverOverwritten) {
  // Numbering goes before the last extension only, so "a.b" stays whole. The numbers start at 2
  // and move to the next free one as files appear.
  EXPECT_EQ(UniqueRecordingPath(home_, "a.b.wav"), home_ / "a.b.wav");
  std::ofstream(home_ / "a.b.wav") << "x";
  EXPECT_EQ(UniqueRecordingPath(home_, "a.b.wav"), home_ / "a.b (2).wav");
  std::ofstream(home_ / "a.b (2).wav") << "x";
  EXPECT_EQ(UniqueRecordingPath(home_, "a.b.wav"), home_ / "a.b (3).wav");
}

}  // namespace
}  // namespace harkwell::audio
