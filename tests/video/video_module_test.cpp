// The video module over the real libmpv (no picture, no sound device: vo=null,
// ao=null) with films made by ffmpeg: opening, the observed timeline, the
// transport, the end of a video, the Video menu's commands and what they say,
// the host's fullscreen and mouse, failures, and a machine without libmpv.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "base/command_ids.h"
#include "i18n/catalogue.h"
#include "speech/announcement_queue.h"
#include "speech/speech_output.h"
#include "support_fakes/fake_ui_port.h"
#include "video/fake_video_host.h"
#include "video/video_media.h"
#include "video/video_module.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// Records each utterance with "!" when it interrupts and with "-" when it is queued.
struct RecordingOutput : SpeechOutput {
  void Say(std::string_view text, bool interrupt) override { said.push_back((interrupt ? "!" : "-") + std::string(text)); }
  void Stop() override {}
  std::vector<std::string> said;
};

class VideoModuleTest : public ::testing::Test {
 protected:
  // The films are made once for the whole suite; a failure is reported by each test's SetUp rather
  // than here.
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("harkwell-video-" + std::to_string(::getpid()));
    made_ = test::MakeVideoMedia(folder_ / "media", media_);
    // mpv's YouTube hook runs this instead of a real yt-dlp: nothing leaves the machine.
    fakeYtdlp_ = folder_ / "yt-dlp";
    std::ofstream(fakeYtdlp_) << "#!/bin/sh\nexit 1\n";
    // owner_all makes the script executable, so mpv can run it.
    fs::permissions(fakeYtdlp_, fs::perms::owner_all);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  void SetUp() override {
    ASSERT_TRUE(made_) << "ffmpeg could not make the test films";
    BuildCatalogue();
    announcements_.AttachPort(&port_);
    announcements_.Enable();
    // The path is set before MakeModule; the slow yt-dlp test remakes the module after changing
    // it.
    settings_.ytdlpPath = fakeYtdlp_.string();
    module_ = MakeModule({"libmpv.so.2"});
    module_->AttachHost(&host_);
  }
  void TearDown() override {
    module_.reset();
    announcements_.Shutdown();
  }

  // vo and ao set to null let libmpv run with no window and no sound device. executableDirectory
  // holds no bundled library, so the names resolve through the system loader.
  std::unique_ptr<VideoModule> MakeModule(std::vector<std::string> names) {
    VideoConfiguration configuration;
    configuration.executableDirectory = folder_ / "program";
    configuration.libraryNames = std::move(names);
    configuration.screenshotFolder = folder_ / "Pictures" / "Harkwell";
    configuration.extraOptions = {{"vo", "null"}, {"ao", "null"}};
    return std::make_unique<VideoModule>(port_, settings_, configuration);
  }

  // Runs the UI thread's queue, where mpv's events are drained, until `condition` holds.
  bool PumpUntil(const std::function<bool()>& condition, int limitMs = 10000) {
    // Queued tasks run before each check, so events passed on from mpv's thread are handled. The
    // result is false after limitMs (10 s by default) if the condition never held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      port_.RunQueuedTasks();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void PumpFor(int milliseconds) {
    // The condition never holds, so this runs queued tasks for the whole time given.
    PumpUntil([] { return false; }, milliseconds);
  }

  bool Open(const fs::path& location, VideoStart start = {}) {
    // The callback fills result from the UI queue; false means either that the open failed or that
    // no answer came within 10 s.
    std::optional<bool> result;
    module_->Open(location.string(), start, [&](bool opened) { result = opened; });
    if (!PumpUntil([&] { return result.has_value(); })) return false;
    return *result;
  }

  double Position() { return module_->Status().positionSeconds; }
  bool PositionNear(double seconds) {
    // The position must come within 0.15 s of the target, and it is waited for up to 5 s because a
    // seek reports its position later.
    return PumpUntil([&] { return std::fabs(Position() - seconds) < 0.15; }, 5000);
  }

  std::vector<std::string> Spoken() {
    // Draining hands the queued announcements to output_. The record is then cleared, so each call
    // returns only what was said since the previous one. As the expectations show, announcements
    // made between two calls arrive as one interrupting utterance joined by ", ".
    announcements_.Drain();
    std::vector<std::string> said = output_.said;
    output_.said.clear();
    return said;
  }

  bool Posted(int command, std::intptr_t lParam) {
    for (const auto& posted : port_.postedCommands) {
      if (posted.command == command && posted.lParam == lParam) return true;
    }
    return false;
  }

  // The static members hold the folder and media for every test in the suite. The rest is rebuilt
  // for each test, with output_ built before announcements_, which keeps a reference to it.
  static inline fs::path folder_;
  static inline fs::path fakeYtdlp_;
  static inline test::VideoMedia media_;
  static inline bool made_ = false;
  testing::FakeUiPort port_;
  Settings settings_;
  RecordingOutput output_;
  AnnouncementQueue announcements_{output_};
  test::FakeVideoHost host_;
  std::unique_ptr<VideoModule> module_;
};

TEST_F(VideoModuleTest, OpensAFilmInTheHostAndFollowsItsTimeline) {
  ASSERT_TRUE(module_->Available());
  ASSERT_TRUE(Open(media_.film));
  EXPECT_TRUE(module_->Current());
  EXPECT_TRUE(host_.Shown());
  const VideoStatus status = module_->Status();
  EXPECT_NEAR(status.durationSeconds, 10.0, 0.1);
  EXPECT_TRUE(status.shown);
  EXPECT_EQ(module_->Title(), "Harbour Film");
  EXPECT_TRUE(PumpUntil([&] { return module_->Status().playing && Position() > 0.3; }));
  // Opening a film says nothing.
  EXPECT_TRUE(Spoken().empty());
}

TEST_F(VideoModuleTest, PauseSeeksVolumeAndMuteReachThePlayer) {
  // VideoStart{0.5, true} opens at half volume and muted, as the volume and mute properties show.
  ASSERT_TRUE(Open(media_.film, VideoStart{0.5, true}));
  EXPECT_EQ(module_->Property("volume"), "50.000000");
  EXPECT_EQ(module_->Property("mute"), "yes");

  module_->Pause();
  ASSERT_TRUE(PumpUntil([&] { return module_->Status().paused; }));
  EXPECT_FALSE(module_->Status().playing);
  module_->SeekAbsolute(6.0);
  EXPECT_TRUE(PositionNear(6.0)) << Position();
  // Seeks land where asked, not on the film's only key frame at 0.
  module_->SeekRelative(-2.5);
  EXPECT_TRUE(PositionNear(3.5)) << Position();
  // 300 ms of pumping while paused must not move the position.
  PumpFor(300);
  EXPECT_NEAR(Position(), 3.5, 0.15);  // still paused

  module_->TogglePause();
  EXPECT_TRUE(PumpUntil([&] { return module_->Status().playing && Position() > 3.7; }));
  module_->TogglePause();
  EXPECT_TRUE(PumpUntil([&] { return module_->Status().paused; }));
  module_->Play();
  EXPECT_TRUE(PumpUntil([&] { return module_->Status().playing; }));

  // A volume of 0.8 becomes mpv's 80.
  module_->SetVolume(0.8);
  module_->SetMute(false);
  EXPECT_EQ(module_->Property("volume"), "80.000000");
  EXPECT_EQ(module_->Property("mute"), "no");
  // With AllowAmplify the program's volume goes to 400 %.
  module_->SetVolume(4.0);
  EXPECT_EQ(module_->Property("volume"), "400.000000");
}

TEST_F(VideoModuleTest, TheEndOfAVideoAsksOnceForTheNextEntryWithAutoplay) {
  ASSERT_TRUE(Open(media_.clip));
  // The 2-second clip ends soon; the extra half second checks that kNext is posted only once.
  ASSERT_TRUE(PumpUntil([&] { return Posted(command::kNext, 0); }));
  PumpFor(500);
  EXPECT_EQ(port_.postedCommands.size(), 1u);
  // The last frame stays: the video is still current until the next entry opens.
  EXPECT_TRUE(module_->Current());
  EXPECT_TRUE(host_.Shown());
}

TEST_F(VideoModuleTest, SubtitleAndAudioCyclesSpeakTheTrackNames) {
  ASSERT_TRUE(Open(media_.film));
  // The film starts on the English subtitles, so three presses give French, off and then English.
  module_->CycleSubtitles();
  module_->CycleSubtitles();
  module_->CycleSubtitles();
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!Subtitle: French subtitles, Subtitles off, Subtitle: English subtitles"}));
  module_->CycleAudioTrack();
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Audio: French dub"});
  // The cycle never stops at "no audio": the next press is the first track again.
  module_->CycleAudioTrack();
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Audio: English commentary"});
  // aid 1 is the first audio track, English.
  EXPECT_EQ(module_->Property("aid"), "1");
  module_->SubtitlesOff();
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Subtitles off"});
  EXPECT_EQ(module_->Property("sid"), "no");

  // Tracks without titles are named by their language.
  ASSERT_TRUE(Open(media_.filmMp4));
  // The MP4 film has the same tracks, without titles.
  module_->CycleAudioTrack();
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Audio: fra"});
  module_->SubtitlesOff();
  // Subtitles are turned off first so that the next cycle lands on the first track.
  module_->CycleSubtitles();
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!Subtitles off, Subtitle: eng"}));
}

TEST_F(VideoModuleTest, AspectCyclesThroughTheTableAndStaysForTheNextVideo) {
  ASSERT_TRUE(Open(media_.film));
  // The table has five entries, so the sixth press wraps back to 4:3.
  for (int press = 0; press < 6; ++press) module_->CycleAspect();
  EXPECT_EQ(Spoken(), std::vector<std::string>{
                          "!Aspect: 4:3, Aspect: 16:9, Aspect: 16:10, Aspect: 2.35:1, Aspect: Auto, Aspect: 4:3"});
  ASSERT_TRUE(Open(media_.clip));
  // The override carries over into the clip: 4:3 is about 1.333, and the next press continues from
  // there.
  EXPECT_NEAR(std::stod(module_->Property("video-aspect-override").value_or("0")), 4.0 / 3.0, 0.001);
  module_->CycleAspect();
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Aspect: 16:9"});
}

TEST_F(VideoModuleTest, AddedSubtitleFilesAreSelectedAndFailuresSaid) {
  ASSERT_TRUE(Open(media_.film));
  module_->LoadSubtitle(media_.subtitle.string());
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Subtitle loaded"});
  // The loaded file becomes the current subtitle track.
  EXPECT_EQ(module_->Property("current-tracks/sub/external"), "yes");
  EXPECT_EQ(module_->Property("current-tracks/sub/external-filename"), media_.subtitle.string());
  // A missing file and a non-file protocol each fail and are said separately.
  module_->LoadSubtitle((folder_ / "missing.srt").string());
  module_->LoadSubtitle("av://lavfi:sine");
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Failed to load subtitle, Failed to load subtitle"});
}

TEST_F(VideoModuleTest, ScreenshotsGoToThePicturesFolderUnderNamesThatAreSaid) {
  const fs::path shots = folder_ / "Pictures" / "Harkwell";
  fs::remove_all(shots);
  ASSERT_TRUE(Open(media_.film));
  // Pausing before the seek makes both shots fall at 0:03, so the second one gets " (2)" rather
  // than overwriting the first. The names come from the file's stem and the position.
  module_->Pause();
  module_->SeekAbsolute(3.0);
  ASSERT_TRUE(PositionNear(3.0));
  module_->TakeScreenshot();
  module_->TakeScreenshot();
  EXPECT_EQ(Spoken(),
            std::vector<std::string>{"!Screenshot saved: film 0-00-03.png, Screenshot saved: film 0-00-03 (2).png"});
  for (const char* name : {"film 0-00-03.png", "film 0-00-03 (2).png"}) {
    std::ifstream picture(shots / name, std::ios::binary);
    char signature[8] = {};
    picture.read(signature, sizeof signature);
    // Bytes 1 to 3 of a PNG signature spell "PNG".
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << name;
  }
  // A folder that cannot be made: the failure is said, not a saved file.
  fs::remove_all(shots);
  // A plain file where the folder should be makes creating the folder fail.
  std::ofstream(shots) << "a file where the folder should be";
  module_->TakeScreenshot();
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Screenshot failed"});
  fs::remove(shots);
}

TEST_F(VideoModuleTest, FailedAndRefusedLoadsAreSaidAndLeaveNothingCurrent) {
  ASSERT_TRUE(Open(media_.film));
  // A failed open also closes the film that was playing.
  EXPECT_FALSE(Open(folder_ / "missing.mkv"));
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Failed to load video"});
  EXPECT_FALSE(module_->Current());
  EXPECT_FALSE(host_.Shown());

  // Other protocols never reach mpv, from a playlist or a pasted link alike.
  for (const char* location : {"av://lavfi:sine", "lavfi://sine", "memory://abc", "ftp://127.0.0.1/a.mkv"}) {
    EXPECT_FALSE(Open(location)) << location;
    EXPECT_EQ(Spoken(), std::vector<std::string>{"!Failed to load video"}) << location;
  }
  // Port 9 on loopback refuses the connection, and a failed URL has its own message.
  EXPECT_FALSE(Open("http://127.0.0.1:9/film.mkv"));
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Failed to load video URL"});
  // The module still opens files after these failures.
  EXPECT_TRUE(Open(media_.clip));
}

TEST_F(VideoModuleTest, MenuCommandsWaitForAVideo) {
  // Each command goes through the handler the Video menu uses, while no video is open.
  for (int command : {command::kFullscreen, command::kCycleSubtitles, command::kLoadSubtitle, command::kSubtitlesOff,
                      command::kCycleAudioTrack, command::kCycleAspectRatio, command::kScreenshot}) {
    module_->Commands().front().handle(command, 0);
  }
  EXPECT_TRUE(Spoken().empty());
  EXPECT_TRUE(port_.openFilesAnswer.empty());
  ASSERT_TRUE(Open(media_.film));
  // After Close, aspect and fullscreen stay silent and nothing plays.
  module_->Close();
  EXPECT_FALSE(host_.Shown());
  module_->CycleAspect();
  module_->ToggleFullscreen();
  EXPECT_TRUE(Spoken().empty());
  EXPECT_FALSE(module_->Status().playing);
}

TEST_F(VideoModuleTest, TheLoadSubtitleCommandAsksForAFile) {
  ASSERT_TRUE(Open(media_.film));
  // The fake answers the module's file dialog with this path.
  port_.openFilesAnswer = {media_.subtitle.string()};
  module_->Commands().front().handle(command::kLoadSubtitle, 0);
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Subtitle loaded"});
}

TEST_F(VideoModuleTest, FullscreenThePointerAndTheContextMenu) {
  ASSERT_TRUE(Open(media_.film));
  module_->ToggleFullscreen();
  EXPECT_TRUE(host_.Fullscreen());
  // Fullscreen starts the cursor timer; a pointer move leaves it running with a 3000 ms period.
  EXPECT_TRUE(port_.TimerRunning(timer::kCursor));
  host_.Events().pointerMoved();
  EXPECT_TRUE(port_.TimerRunning(timer::kCursor));
  EXPECT_EQ(port_.timers[timer::kCursor].periodMs, 3000);
  // Running the timer's handler hides the pointer; the next move shows it again.
  module_->Timers().front().handle();
  EXPECT_TRUE(host_.pointerHidden);
  host_.Events().pointerMoved();
  EXPECT_FALSE(host_.pointerHidden);
  // In fullscreen, escape and double click each post kFullscreen, which makes two posted commands.
  host_.Events().escape();
  host_.Events().doubleClick();
  EXPECT_TRUE(Posted(command::kFullscreen, 0));
  EXPECT_EQ(port_.postedCommands.size(), 2u);
  module_->ToggleFullscreen();
  EXPECT_FALSE(host_.Fullscreen());
  EXPECT_FALSE(port_.TimerRunning(timer::kCursor));
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Fullscreen, Windowed"});
  // Escape only leaves fullscreen; windowed it is not the video's.
  host_.Events().escape();
  EXPECT_EQ(port_.postedCommands.size(), 2u);

  // The fake popup returns this choice, and the module posts it as a command.
  port_.popupChoice = command::kCycleAspectRatio;
  host_.Events().contextMenu();
  ASSERT_EQ(port_.popupMenus.size(), 1u);
  std::vector<int> commands;
  for (const PopupMenuEntry& entry : port_.popupMenus[0]) commands.push_back(entry.command);
  EXPECT_EQ(commands, (std::vector<int>{1200, 0, 1201, 1202, 1240, 1270, 0, 1280}));
  // The first entry's text carries its shortcut after a tab.
  EXPECT_EQ(port_.popupMenus[0][0].text, "Fullscreen\tF11");
  EXPECT_TRUE(Posted(command::kCycleAspectRatio, 0));

  // Closing the video leaves fullscreen with it.
  module_->ToggleFullscreen();
  module_->Close();
  EXPECT_FALSE(host_.Fullscreen());
  EXPECT_FALSE(host_.Shown());
}

TEST_F(VideoModuleTest, ClosingWhileAPageLoadsEndsTheYtdlpThatMpvWaitsFor) {
  const fs::path finished = folder_ / "slow-yt-dlp-finished";
  const fs::path started = folder_ / "slow-yt-dlp-started";
  const fs::path slow = folder_ / "slow-yt-dlp";
  // The script marks its start, then sleeps 60 s before marking its end.
  std::ofstream(slow) << "#!/bin/sh\ntouch '" << started.string() << "'\nsleep 60\ntouch '" << finished.string()
                      << "'\n";
  fs::permissions(slow, fs::perms::owner_all);
  settings_.ytdlpPath = slow.string();
  // The module is remade so that it takes the slow path from settings_.
  module_ = MakeModule({"libmpv.so.2"});
  bool answered = false;
  // The page URL makes mpv's hook start yt-dlp, which here is the slow script.
  module_->Open("http://127.0.0.1:9/watch?v=slow", {}, [&](bool) { answered = true; });
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(started); }));
  // DestroyPlayer must end the script well before its 60 s sleep is over, and the open callback
  // never fires.
  module_->DestroyPlayer();
  // mpv waited for the hook's yt-dlp to end: it was ended, not waited out.
  EXPECT_FALSE(fs::exists(finished));
  EXPECT_FALSE(answered);
}

TEST_F(VideoModuleTest, WithoutLibmpvNothingOpensAndTheReasonIsKept) {
  // The module is remade with a library name that cannot load.
  module_ = MakeModule({"libmpv-missing.so.9"});
  EXPECT_FALSE(module_->Available());
  EXPECT_EQ(module_->UnavailableDetail(),
            "dlopen(\"libmpv-missing.so.9\") failed: libmpv-missing.so.9: cannot open shared object file: No such "
            "file or directory");
  EXPECT_FALSE(Open(media_.film));
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Failed to initialize video engine"});
}

}  // namespace
}  // namespace harkwell
