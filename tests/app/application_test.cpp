// The spine against a recording port, a real settings file and a recording
// speech output: commands reach their operations, what they say is spoken,
// and what they change is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/application.h"
#include "base/command_ids.h"
#include "audio_decode/http_test_server.h"
#include "db/library_database.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "player/media_stack.h"
#include "player/player_module.h"
#include "scheduler/scheduler_module.h"
#include "settings/ini_file.h"
#include "settings/settings_table.h"
#include "speech/speech_output.h"
#include "support_fakes/fake_ui_port.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// Records each utterance as "!" (interrupting) or "-" (queued) followed by the text, so tests
// compare exact sequences such as "!Shuffle on".
struct RecordingOutput : SpeechOutput {
  explicit RecordingOutput(std::vector<std::string>& log) : said(log) {}
  void Say(std::string_view text, bool interrupt) override { said.push_back((interrupt ? "!" : "-") + std::string(text)); }
  void Stop() override {}
  std::vector<std::string>& said;
};

// Keeps the key in the clear; the real stores are tested with the settings.
struct PlainSecrets : SecretStore {
  // Protect adds the prefix "plain:", IsProtected looks for it, and Unprotect drops its six
  // characters.
  std::optional<std::string> Protect(std::string_view secret, std::string_view) override { return "plain:" + std::string(secret); }
  bool IsProtected(std::string_view text) const override { return text.starts_with("plain:"); }
  std::optional<std::string> Unprotect(std::string_view text) override { return std::string(text.substr(6)); }
  void Forget(std::string_view) override {}
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound server in tests: the output engine writes to a file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // The catalogue must exist before Start, because tests look up French texts with
    // FindCatalogueText and the application speaks from it.
    BuildCatalogue();
    // One folder per process id keeps test processes that run side by side from sharing a settings
    // file; TearDown removes it.
    folder_ = fs::temp_directory_path() / ("harkwell-app-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The application is destroyed before its folder is removed. The UI language goes back to
    // English because a test may switch it to French.
    application_.reset();
    SetUiLanguage("en");
    fs::remove_all(folder_);
  }

  void Start(const std::string& iniText = "") {
    // Empty text writes no file, so a plain Start() runs on defaults.
    if (!iniText.empty()) std::ofstream(folder_ / "Harkwell.ini") << iniText;
    // The lookup passed in answers nothing for any name it is given.
    SettingsLoadContext context{folder_, [](std::string_view) { return std::optional<std::string>(); }, "en"};
    auto store = std::make_unique<SettingsStore>(folder_ / "Harkwell.ini", std::make_unique<PlainSecrets>(), context);
    store->Load();
    // store_ stays a raw pointer after ownership moves into the application through StartupState,
    // so it is valid only until application_ is reset.
    store_ = store.get();
    StartupState startup{folder_, std::move(store), {}};
    application_ = std::make_unique<Application>(port_, std::move(startup), std::make_unique<RecordingOutput>(said_),
                                                 std::make_unique<LinkedMediaStack>(&CreateMediaStack));
    // If OnCreate fails, ASSERT_TRUE ends only Start; the test's own body carries on.
    ASSERT_TRUE(application_->OnCreate());
  }

  // The message loop's part: deliver what was posted.
  void Pump() {
    // The posted messages are moved out first, so messages posted while these are handled wait for
    // the next Pump instead of growing the vector being walked.
    auto messages = std::move(port_.postedMessages);
    port_.postedMessages.clear();
    for (const auto& posted : messages) application_->HandleMessage(posted.id, posted.wParam, posted.lParam);
  }

  // The settings file as saved so far (saves are written on their own thread).
  std::string IniText() {
    // Flush waits for the saving thread, so the text read holds every save made so far.
    store_->Flush();
    std::ifstream file(folder_ / "Harkwell.ini");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  testing::FakeUiPort port_;
  std::vector<std::string> said_;
  std::unique_ptr<Application> application_;
  SettingsStore* store_ = nullptr;
  fs::path folder_;
};

TEST_F(ApplicationTest, ShuffleIsAnnouncedCheckedAndSaved) {
  Start();
  // at() throws if shuffle was never given a check, so this also shows that OnCreate set it.
  EXPECT_FALSE(port_.menuChecks.at(command::kShuffle));
  application_->HandleCommand(command::kShuffle, 0);
  Pump();
  // Announcements are posted messages: until Pump delivers them, said_ stays empty.
  EXPECT_EQ(said_, std::vector<std::string>{"!Shuffle on"});
  EXPECT_TRUE(port_.menuChecks.at(command::kShuffle));
  EXPECT_NE(IniText().find("Shuffle=1"), std::string::npos);

  application_->HandleCommand(command::kShuffle, 0);
  Pump();
  EXPECT_EQ(said_.back(), "!Shuffle off");
  EXPECT_NE(IniText().find("Shuffle=0"), std::string::npos);
}

TEST_F(ApplicationTest, RepeatCyclesOffTrackAllAndSpeaksInTheUiLanguage) {
  // RepeatMode=7 is out of range. Three presses go off → track → all → off, which is why the file
  // ends on RepeatMode=0.
  Start("[General]\nLanguage=fr\n[Playback]\nRepeatMode=7\n");
  EXPECT_EQ(CurrentUiLanguage(), "fr");
  EXPECT_EQ(application_->CurrentSettings().repeatMode, 0);  // out of range reads as off
  for (int press = 0; press < 3; ++press) {
    application_->HandleCommand(command::kRepeat, 0);
    Pump();
  }
  ASSERT_EQ(said_.size(), 3u);
  // Each expected text is the French catalogue entry with the "!" of an interrupting utterance in
  // front.
  EXPECT_EQ(said_[0], "!" + *FindCatalogueText(UiLanguage::French, "Repeat track"));
  EXPECT_EQ(said_[1], "!" + *FindCatalogueText(UiLanguage::French, "Repeat all"));
  EXPECT_EQ(said_[2], "!" + *FindCatalogueText(UiLanguage::French, "Repeat off"));
  EXPECT_NE(IniText().find("RepeatMode=0"), std::string::npos);
}

TEST_F(ApplicationTest, TwoAnnouncementsBeforeTheLoopRunsAreOneUtterance) {
  Start();
  application_->HandleCommand(command::kShuffle, 0);
  application_->HandleCommand(command::kRepeat, 0);
  Pump();
  // Both announcements were posted before one Pump, so they are spoken as one utterance joined by
  // ", ".
  EXPECT_EQ(said_, std::vector<std::string>{"!Shuffle on, Repeat track"});
}

TEST_F(ApplicationTest, ReadmeOpensBesideTheProgramOrWarns) {
  Start();
  application_->HandleCommand(command::kReadme, 0);
  ASSERT_EQ(port_.opened.size(), 1u);
  // The readme is looked for under the folder given first in StartupState.
  EXPECT_EQ(port_.opened[0], folder_ / "docs" / "readme.txt");
  EXPECT_TRUE(port_.shown.empty());

  // With openSucceeds false the fake fails the open, and the application shows a warning instead.
  port_.openSucceeds = false;
  application_->HandleCommand(command::kReadme, 0);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].caption, "Readme");
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Warning);
}

TEST_F(ApplicationTest, PluginReportListsEveryFamilyOnceInTheUsersWords) {
  // The SoundFont setting names a file that does not exist, so the MIDI family is reported with
  // the fallback font.
  Start("[MIDI]\nSoundFont=/nonexistent/font.sf2\n");
  application_->HandleCommand(command::kLoadedPlugins, 0);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].caption, "Loaded Plugins");
  const std::string& report = port_.shown[0].text;
  // rfind with position 0 tests only the start, as a starts-with check.
  ASSERT_EQ(report.rfind("Loaded: ", 0), 0u) << report;
  const std::size_t failed = report.find("\nFailed: ");
  ASSERT_NE(failed, std::string::npos) << report;
  for (const char* family : {"FLAC, ", "Opus, ", "Windows Media Audio, ", "WavPack, ", "Monkey's Audio, ",
                             "Apple Lossless, ", "MIDI (", "Audio CD, ", "DSD, ", "HLS streams, ", "AAC/M4A"}) {
    const std::size_t at = report.find(family);
    ASSERT_NE(at, std::string::npos) << family << " in " << report;
    // A second search from just after the first hit checks that each family appears exactly once.
    EXPECT_EQ(report.find(family, at + 1), std::string::npos) << family;
    EXPECT_LT(at, failed) << family;  // Debian's FFmpeg decodes them all
  }
  EXPECT_EQ(report.find(".dll"), std::string::npos) << report;
  // The SoundFont setting cannot load: MIDI plays with the default SoundFont.
  if (std::filesystem::exists("/usr/share/sounds/sf2/default-GM.sf2")) {
    EXPECT_NE(report.find("MIDI (SoundFont: /usr/share/sounds/sf2/default-GM.sf2)"), std::string::npos) << report;
    EXPECT_EQ(report.substr(failed), "\nFailed: (none)");
  }
}

TEST_F(ApplicationTest, DeviceCommandsForDevicesThatDoNotExistChangeNothing) {
  Start("[Playback]\nDeviceName=A device that is gone\n");
  EXPECT_EQ(application_->CurrentSettings().deviceName, "");  // started on the default instead
  // Both numbers name no device present in the test, so neither one speaks or changes the setting.
  application_->HandleCommand(command::kDeviceFirst + 99, 0);
  application_->HandleCommand(command::kDeviceFirst, 0);
  Pump();
  EXPECT_TRUE(said_.empty());
  EXPECT_EQ(application_->CurrentSettings().deviceName, "");
}

TEST_F(ApplicationTest, AHandedOverPlaylistIsQueuedAsItsEntries) {
  Start();
  std::ofstream(folder_ / "one.mp3") << "x";
  std::ofstream(folder_ / "two.flac") << "x";
  std::ofstream(folder_ / "list.m3u") << "#EXTM3U\none.mp3\n# a comment\ntwo.flac\n";
  port_.nowMs = 60000;  // long after start: the batch rule applies
  // The handover is processed when its timer fires. The comment line in the list is skipped, and
  // the relative names are resolved against the list's folder.
  application_->ReceiveHandover(1, (folder_ / "list.m3u").string());
  application_->HandleTimer(timer::kHandover);
  EXPECT_EQ(application_->Queue().entries,
            (std::vector<std::string>{(folder_ / "one.mp3").string(), (folder_ / "two.flac").string()}));
}

TEST_F(ApplicationTest, EffectKeysAdjustAndAnnounceTheCurrentEffect) {
  Start("[Playback]\nVolume=50\n");
  application_->HandleCommand(command::kIncreaseEffect, 0);
  Pump();
  ASSERT_EQ(said_.size(), 1u);
  // Volume 50 plus one step of 2 gives 52, which is spoken and stored as 0.52.
  EXPECT_EQ(said_[0], "!Volume 52%");
  EXPECT_NEAR(application_->CurrentSettings().volume, 0.52, 1e-6);
  application_->HandleCommand(command::kToggleVolume + 1, 0);  // Ctrl+2 puts pitch in the cycle
  application_->HandleCommand(command::kNextEffect, 0);
  Pump();
  EXPECT_EQ(said_.size(), 2u);
  // The toggle sets this flag; the next effect press then moves to that effect and speaks once
  // more.
  EXPECT_TRUE(application_->CurrentSettings().streamEffectEnabled[1]);
}

TEST_F(ApplicationTest, EffectTogglesAnnounceSaveAndJoinTheCycle) {
  Start();
  application_->HandleCommand(command::kToggleReverb + 1, 0);  // Ctrl+6: echo
  Pump();
  EXPECT_EQ(said_, std::vector<std::string>{"!Echo enabled"});
  EXPECT_TRUE(application_->CurrentSettings().echoEnabled);
  application_->HandleCommand(command::kNextEffect, 0);  // the cycle now reaches the echo's parameters
  Pump();
  ASSERT_EQ(said_.size(), 2u);
  EXPECT_NE(said_[1].find("Echo"), std::string::npos) << said_[1];
  // OnDestroy saves the settings, and IniText flushes the save before reading.
  application_->OnDestroy();
  EXPECT_NE(IniText().find("Echo=1"), std::string::npos);
}

// A settings file that cannot be read (here a folder in its place) is left
// alone: the program says so once, runs on defaults and saves nothing.
TEST_F(ApplicationTest, AnUnreadableSettingsFileIsReportedOnceAndNeverWrittenOver) {
  // A directory in place of the settings file makes reading it fail.
  fs::create_directory(folder_ / "Harkwell.ini");
  Start();
  // The warning appears in AfterShown, not during Start.
  application_->AfterShown();
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Warning);
  EXPECT_NE(port_.shown[0].text.find("Could not read the settings file:\n" + (folder_ / "Harkwell.ini").string()),
            std::string::npos);
  application_->HandleCommand(command::kShuffle, 0);
  Pump();
  EXPECT_EQ(said_, std::vector<std::string>{"!Shuffle on"});
  application_->OnDestroy();
  store_->Flush();
  // Saving never replaces the directory with a file.
  EXPECT_TRUE(fs::is_directory(folder_ / "Harkwell.ini"));
  for (const auto& entry : fs::directory_iterator(folder_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".Harkwell.ini")) << entry.path();  // no temporary
  }
  // Still one message: shutting down and saving show no second warning.
  EXPECT_EQ(port_.shown.size(), 1u);
}

// Every effect parameter reaches the file in its written form, whether or
// not an effect was touched; a value the file held stays.
TEST_F(ApplicationTest, EffectParametersAreWrittenInTheirFormEvenWhenUntouched) {
  // EchoDelay=123.456 is rewritten with two decimals as 123.46, and the empty ReverbMix still gets
  // a written value.
  Start("[DSPParams]\nEchoDelay=123.456\nReverbMix=\n");
  application_->OnDestroy();
  const IniFile ini = IniFile::Parse(IniText());
  int written = 0;
  for (const SettingRow& row : SettingsTable()) {
    if (std::string_view(row.section) != "DSPParams") continue;
    const std::string value = ini.GetString("DSPParams", row.key, "", 64);
    // OptionalReal3 rows are written with three decimals and every other row with two; the value
    // must have a point followed by exactly that many digits.
    const std::size_t decimals = row.form == ValueForm::OptionalReal3 ? 3 : 2;
    const std::size_t point = value.find('.');
    EXPECT_TRUE(point != std::string::npos && value.size() - point - 1 == decimals) << row.key << "=" << value;
    ++written;
  }
  // The settings table holds 34 rows in the DSPParams section, and each one must be in the file.
  EXPECT_EQ(written, 34);
  EXPECT_EQ(ini.GetString("DSPParams", "EchoDelay", "", 64), "123.46");
}

TEST_F(ApplicationTest, UnwiredAndUnknownNumbersAreIgnored) {
  Start();
  // None of these numbers is wired to a command, including 0 and -1, so nothing is spoken, shown
  // or closed.
  for (int number : {0, 103, 107, 1201, 6009, 9999, -1}) application_->HandleCommand(number, 0);
  Pump();
  EXPECT_TRUE(said_.empty());
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(port_.closeRequests, 0);
  application_->HandleCommand(command::kExit, 0);
  application_->HandleCommand(command::kTrayExit, 0);
  // Exit and the tray's Exit each ask for a close, and the fake counts both.
  EXPECT_EQ(port_.closeRequests, 2);
}

TEST_F(ApplicationTest, ClosingSavesThePlaybackStateAndRestartRestoresTheQueue) {
  // Three tracks, the second one current, 12.5 seconds into it.
  Start("[Playback]\nRememberState=1\n[State]\nTrackCount=3\nCurrentTrack=1\nLastPosition=12.5\n"
        "[Playlist]\nTrack0=/m/a.mp3\nTrack1=/m/b.mp3\nTrack2=/m/c.mp3\n");
  application_->AfterShown();
  EXPECT_EQ(application_->Queue().entries.size(), 3u);
  EXPECT_EQ(application_->Queue().current, 1);
  // Restored, not playing: nothing on the status bar changes, so no timer runs.
  EXPECT_FALSE(port_.TimerRunning(timer::kStatus));
  application_->OnDestroy();
  EXPECT_FALSE(port_.TimerRunning(timer::kStatus));
  const std::string text = IniText();
  EXPECT_NE(text.find("Track2=/m/c.mp3"), std::string::npos);
  EXPECT_NE(text.find("CurrentTrack=1"), std::string::npos);
  // LastFile is the current entry's path, the second track.
  EXPECT_NE(text.find("LastFile=/m/b.mp3"), std::string::npos);
  // The position is written with two decimals: 12.5 becomes 12.50.
  EXPECT_NE(text.find("LastPosition=12.50"), std::string::npos);
  EXPECT_NE(text.find("VolumeStep=2"), std::string::npos);  // the whole settings table is written
}

TEST_F(ApplicationTest, RestartOpensTheLastEntryAtItsPosition) {
  const fs::path song = folder_ / "song.wav";
  // ffmpeg writes a 40-second sine tone as a WAV file; the test needs ffmpeg on the PATH and stops
  // if the command fails.
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=duration=40 '" + song.string() + "'").c_str()), 0);
  Start("[Playback]\nRememberState=1\n[State]\nTrackCount=2\nCurrentTrack=1\nLastPosition=25\n"
        "[Playlist]\nTrack0=/m/a.mp3\nTrack1=" + song.string() + "\n");
  application_->AfterShown();
  EXPECT_EQ(application_->Queue().current, 1);
  EXPECT_NE(port_.windowTitle.find("song.wav"), std::string::npos) << port_.windowTitle;
  // The status bar shows the length 0:40, which proves the file was really opened, not just
  // queued.
  EXPECT_NE(port_.statusTexts[0].find("/ 0:40"), std::string::npos) << port_.statusTexts[0];
  application_->OnDestroy();
  // Where it was is saved again, give or take what played meanwhile.
  const std::string text = IniText();
  const std::size_t at = text.find("LastPosition=");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of "LastPosition=", so stod reads the number that follows it; up to a second
  // may have played since the restore.
  EXPECT_NEAR(std::stod(text.substr(at + 13)), 25.0, 1.0);
}

TEST_F(ApplicationTest, RadioTitlesAreAnnouncedOnceKeptInTheHistoryAndRecorded) {
  const fs::path tone = folder_ / "tone.mp3";
  // A 2-second MP3 at 128 kbit/s serves as the station's audio.
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=duration=2 -b:a 128k '" + tone.string() + "'").c_str()), 0);
  std::ifstream file(tone, std::ios::binary);
  const std::string audio((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  audio::test::HttpTestServer server;
  // The station repeats its title in every metadata block.
  server.AddRadio("/live", {audio, 8192, {"Band - Only Song"}, 4});
  const fs::path recordings = folder_ / "recordings";
  Start("[Speech]\nTrackChange=1\n[Recording]\nPath=" + recordings.string() + "\n");
  application_->Queue().entries = {server.Url("/live")};
  application_->HandleCommand(command::kPlayPause, 0);  // nothing open: the first entry plays
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // For three seconds the loop runs the tasks the workers queued and delivers posted messages; the
  // title must be spoken once even though every block repeats it.
  while (std::chrono::steady_clock::now() < until) {
    port_.RunQueuedTasks();
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(said_, std::vector<std::string>{"!Band - Only Song"});
  const std::vector<SongHistoryRow> history = ListSongHistory();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].title, "Band - Only Song");
  EXPECT_EQ(port_.windowTitle, "Harkwell - Band - Only Song");

  application_->HandleCommand(command::kRecord, 0);
  Pump();
  EXPECT_NE(port_.statusTexts[2].find("REC"), std::string::npos) << port_.statusTexts[2];
  EXPECT_EQ(said_.back(), "!Recording started");
  // Half a second of recording, so the file holds more than 1000 bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  application_->HandleCommand(command::kRecord, 0);
  Pump();
  ASSERT_TRUE(fs::exists(recordings));
  ASSERT_EQ(std::distance(fs::directory_iterator(recordings), fs::directory_iterator()), 1);
  EXPECT_GT(fs::file_size(fs::directory_iterator(recordings)->path()), 1000u);
}

// The samples of a 16-bit WAV file's data chunk, as floats.
std::vector<float> WavSamples(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  std::vector<float> samples;
  // Chunks start after the 12-byte RIFF header ("RIFF", the file size, "WAVE").
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    // Each chunk's size is the little-endian 32-bit value that follows its 4-byte tag.
    const std::uint32_t size = static_cast<std::uint8_t>(bytes[at + 4]) | static_cast<std::uint8_t>(bytes[at + 5]) << 8 |
                               static_cast<std::uint8_t>(bytes[at + 6]) << 16 |
                               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 7])) << 24;
    if (bytes.compare(at, 4, "data") == 0) {
      // Samples are 16-bit little-endian; reading stops at the end of the chunk or of the file,
      // whichever comes first.
      for (std::size_t i = at + 8; i + 1 < bytes.size() && i < at + 8 + size; i += 2) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                     static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        // Dividing by 32768 maps each sample into the range -1 to just under 1.
        samples.push_back(static_cast<float>(value) / 32768.0f);
      }
      break;
    }
    // A chunk with an odd size has one pad byte, so a size of 17 moves on by 8 + 17 + 1 = 26.
    at += 8 + size + (size & 1);
  }
  return samples;
}

// A scheduled "record only" event of a station: the station opens on a
// worker thread and is recorded once it has, with its sound although it is
// not heard; the end stops the recording and leaves the station playing,
// heard again.
TEST_F(ApplicationTest, AScheduledRecordingOfAStationHasItsSoundWhileNotHeard) {
  const fs::path tone = folder_ / "tone.mp3";
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=duration=2 -b:a 128k '" + tone.string() + "'").c_str()), 0);
  std::ifstream file(tone, std::ios::binary);
  const std::string audio((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  audio::test::HttpTestServer server;
  server.AddRadio("/news", {audio, 8192, {"Newsroom"}, 50});
  const fs::path recordings = folder_ / "recordings";
  Start("[Recording]\nPath=" + recordings.string() + "\nFormat=0\n");
  ScheduledEventFields event;
  event.name = "News";
  event.action = 1;  // recording only
  event.source_type = 1;
  event.source_path = server.Url("/news");
  // The event was due one second ago, so the first scheduler tick starts it.
  event.scheduled_time = std::time(nullptr) - 1;
  event.duration = 30;
  event.stop_action = 2;  // recording only
  ASSERT_GT(AddScheduledEvent(event), 0);

  // One scheduler tick starts every event that is due.
  application_->HandleTimer(timer::kScheduler);
  auto* scheduler = application_->Modules().Find<SchedulerModule>();
  ASSERT_NE(scheduler, nullptr);
  const auto saidSoFar = [this](const std::string& text) {
    return std::any_of(said_.begin(), said_.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  // Opened, recorded for a second.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The loop polls for up to ten seconds for "Recording started", because the station opens on a
  // worker; the next loop then records about one more second.
  while (!saidSoFar("Recording started") && std::chrono::steady_clock::now() < until) {
    port_.RunQueuedTasks();
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    port_.RunQueuedTasks();
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(port_.TimerRunning(timer::kScheduleEnd));
  EXPECT_TRUE(saidSoFar("Scheduled event: News"));
  EXPECT_TRUE(saidSoFar("Recording started"));
  auto* joined = application_->Modules().Find<PlayerModule>();  // the stack joined to play it
  ASSERT_NE(joined, nullptr);
  PlayerControl& player = *joined;
  // Muted but recording: the station is captured without being heard.
  EXPECT_TRUE(player.Muted());
  EXPECT_TRUE(player.IsRecording());

  said_.clear();
  scheduler->Runner().EndScheduledEvent();
  Pump();
  // Both announcements of the end were posted before this Pump, so they come as one utterance.
  EXPECT_EQ(said_, std::vector<std::string>{"!Recording stopped, Scheduled recording ended"});
  EXPECT_FALSE(player.Muted());
  EXPECT_EQ(player.Status(), PlaybackStatus::kPlaying);
  ASSERT_EQ(std::distance(fs::directory_iterator(recordings), fs::directory_iterator()), 1);
  const std::vector<float> samples = WavSamples(fs::directory_iterator(recordings)->path());
  ASSERT_GT(samples.size(), 8820u);  // a tenth of a second of stereo at least
  double energy = 0.0;
  for (float sample : samples) energy += sample * sample;
  // The root mean square of the samples must exceed 0.05; silence would give 0.
  EXPECT_GT(std::sqrt(energy / static_cast<double>(samples.size())), 0.05);  // the tone, not silence
}

TEST_F(ApplicationTest, OpenAddFolderOpenUrlRecentAndJumpAskAndAct) {
  const fs::path music = folder_ / "music";
  const fs::path empty = folder_ / "empty";
  fs::create_directories(music);
  fs::create_directories(empty);
  // Expected order: A.wav before b.wav.
  for (const char* name : {"b.wav", "A.wav"}) {
    const fs::path song = music / name;
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=duration=30 '" + song.string() + "'").c_str()), 0);
  }
  // The text file is not audio, which is why two files, not three, are reported.
  std::ofstream(music / "notes.txt") << "not audio";
  Start("[Playback]\nLoadFolder=0\n");

  // An empty folder reports that no audio was found and leaves the queue empty.
  port_.folderAnswer = empty.string();
  application_->HandleCommand(command::kAddFolder, 0);
  Pump();
  EXPECT_EQ(said_.back(), "!No audio files found");
  EXPECT_TRUE(application_->Queue().entries.empty());

  port_.folderAnswer = music.string();
  application_->HandleCommand(command::kAddFolder, 0);
  Pump();
  EXPECT_EQ(said_.back(), "!2 files loaded");
  EXPECT_EQ(application_->Queue().entries,
            (std::vector<std::string>{(music / "A.wav").string(), (music / "b.wav").string()}));
  EXPECT_EQ(application_->Queue().current, 0);

  // Open Files replaces the queue with the chosen file and opens it.
  port_.openFilesAnswer = {(music / "b.wav").string()};
  application_->HandleCommand(command::kOpenFiles, 0);
  EXPECT_EQ(application_->Queue().entries, std::vector<std::string>{(music / "b.wav").string()});
  EXPECT_NE(port_.windowTitle.find("b.wav"), std::string::npos);

  // Jump to Time starts from where it is and takes what was typed.
  port_.textAnswer = "0:20";
  application_->HandleCommand(command::kJumpToTime, 0);
  ASSERT_EQ(port_.prompts.back().dialogId, 660);
  // The prompt starts with the current position ("0:0…"). After the answer 0:20, the status bar
  // reads "0:20 / 0:30".
  EXPECT_EQ(port_.prompts.back().text.rfind("0:0", 0), 0u);
  EXPECT_EQ(port_.statusTexts[0].rfind("0:20 / 0:30", 0), 0u) << port_.statusTexts[0];

  // Open URL: the clipboard's address is offered; Cancel changes nothing.
  port_.clipboardText = "https://radio.invalid/stream";
  // With no answer set, the prompt acts as Cancel.
  port_.textAnswer.reset();
  application_->HandleCommand(command::kOpenUrl, 0);
  EXPECT_EQ(port_.prompts.back().dialogId, 650);
  EXPECT_EQ(port_.prompts.back().text, "https://radio.invalid/stream");
  EXPECT_EQ(application_->Queue().entries, std::vector<std::string>{(music / "b.wav").string()});
  // An ftp address is refused with a message, and the queue is left as it was.
  port_.textAnswer = "ftp://example.invalid/a.mp3";
  application_->HandleCommand(command::kOpenUrl, 0);
  ASSERT_FALSE(port_.shown.empty());
  EXPECT_EQ(port_.shown.back().text, "Only http:// and https:// URLs are supported.");

  // The recent list holds the files played, newest first; 6000 plays the first.
  application_->HandleCommand(command::kRecentFirst + 1, 0);
  EXPECT_EQ(application_->Queue().entries, std::vector<std::string>{(music / "A.wav").string()});
  EXPECT_EQ(application_->RecentMenuTexts(), (std::vector<std::string>{"&1 A.wav", "&2 b.wav"}));
  // Only two recent files exist, so the eighth item does nothing and the queue stays A.wav.
  application_->HandleCommand(command::kRecentFirst + 7, 0);  // beyond the list: nothing
  EXPECT_EQ(application_->Queue().entries, std::vector<std::string>{(music / "A.wav").string()});
}

}  // namespace
}  // namespace harkwell
