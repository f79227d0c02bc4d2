// Videos through the player: opening a video entry hands it to the video
// module (real libmpv, vo=null, ao=null), the transport, status bar and title
// follow it, the end of a video moves on, audio and video replace each other,
// YouTube pages go to mpv's YouTube hook with the program's yt-dlp, and a
// machine without libmpv shows the reason and plays YouTube pages as audio.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>

#include "audio/chain/effect_chain.h"
#include "audio/engine/audio_engine.h"
#include "audio/recording/recorder.h"
#include "audio/tempo/tempo_processor.h"
#include "audio_decode/http_test_server.h"
#include "audio_decode/test_media.h"
#include "base/command_ids.h"
#include "i18n/catalogue.h"
#include "player/media_session.h"
#include "player/player_display.h"
#include "player/transport.h"
#include "speech/announcement_queue.h"
#include "speech/speech_output.h"
#include "support_fakes/fake_ui_port.h"
#include "video/fake_video_host.h"
#include "video/video_media.h"
#include "video/video_module.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using audio::test::HttpTestServer;

// Records each spoken text with a leading "!" when it interrupts and "-" when it waits its turn,
// so a test can compare the announcements as plain strings; Stop records nothing.
struct RecordingOutput : SpeechOutput {
  void Say(std::string_view text, bool interrupt) override { said.push_back((interrupt ? "!" : "-") + std::string(text)); }
  void Stop() override {}
  std::vector<std::string> said;
};

// Builds the whole player stack around a real audio engine and a real libmpv. Each test gets new
// objects, while the media files are made once for the suite.
class VideoPlaybackTest : public ::testing::Test {
 protected:
  // The folder name carries the process id, so two runs of this binary at once do not share files.
  // Because of the `&&`, the tone is made only when the video media were made.
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("harkwell-player-video-" + std::to_string(::getpid()));
    // The result is kept in made_ rather than asserted here, so each test's SetUp reports the
    // ffmpeg failure. The tone's 64k bitrate is what the status bar later shows as "64 kbps".
    made_ = test::MakeVideoMedia(folder_, media_) &&
            audio::test::MakeSine(folder_ / "tone.mp3", 6, 44100, "-c:a libmp3lame -b:a 64k", 440);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  // The SDL variables must be set before the engine starts. The disk driver writes the sound to
  // /dev/null, so no sound device is needed.
  void SetUp() override {
    ASSERT_TRUE(made_) << "ffmpeg could not make the test media";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    BuildCatalogue();
    settings_.bufferSizeMs = 300;
    settings_.updatePeriodMs = 20;
    // The default yt-dlp only exits with status 1, so any lookup fails unless a test writes its
    // own script.
    settings_.ytdlpPath = WriteFakeYtdlp("exit 1").string();
    engine_ = std::make_unique<audio::AudioEngine>(port_, settings_, [] {});
    ASSERT_TRUE(engine_->Start());
    announcements_.AttachPort(&port_);
    announcements_.Enable();
    // This runs last because the module and session it builds take the started engine and the
    // attached port.
    UseVideoLibrary("libmpv.so.2");
  }
  // The objects are released in the reverse order of their dependencies. The display refers to the
  // session and the transport, the transport to the session, and the session to the engine, which
  // stops last.
  void TearDown() override {
    display_.reset();
    transport_.reset();
    session_.reset();
    video_.reset();
    audio::DestroyTempoProcessor();
    announcements_.Shutdown();
    engine_->Stop();
  }

  // The session, transport and display are dropped before the module is replaced. The session's
  // video hook reads video_ at call time, so a rebuilt module is the one it reaches. The YouTube
  // test calls this again after changing settings_, so the module is made after those changes.
  // vo=null and ao=null keep mpv from opening a window or a sound device.
  void UseVideoLibrary(const std::string& name) {
    display_.reset();
    transport_.reset();
    session_.reset();
    VideoConfiguration configuration;
    configuration.libraryNames = {name};
    configuration.screenshotFolder = folder_ / "shots";
    configuration.extraOptions = {{"vo", "null"}, {"ao", "null"}};
    video_ = std::make_unique<VideoModule>(port_, settings_, configuration);
    video_->AttachHost(&host_);
    MediaSessionHooks hooks;
    hooks.video = [this]() -> VideoBackend* { return video_.get(); };
    session_ = std::make_unique<MediaSession>(port_, settings_, *engine_, chain_, recorder_, queue_, hooks);
    transport_ = std::make_unique<Transport>(settings_, queue_, *session_, chain_, TransportHooks{});
    display_ = std::make_unique<PlayerDisplay>(port_, settings_, queue_, *session_, *transport_, recorder_);
  }

  // A yt-dlp that answers every question with `script` (shell).
  fs::path WriteFakeYtdlp(const std::string& script) {
    // The name is numbered from fakes_, so each call writes a new file. The script first writes
    // its arguments, one per line, to yt-dlp-arguments, so a test can read what the program
    // passed.
    const fs::path path = folder_ / ("yt-dlp-" + std::to_string(++fakes_));
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder_ / "yt-dlp-arguments").string() << "'\n"
                        << script << "\n";
    // owner_all includes the owner's execute bit; without it the script could not be run.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // Replaces the entries and sets current to -1, so no entry counts as played yet.
  void Queue(std::vector<std::string> entries) {
    queue_.entries = std::move(entries);
    queue_.current = -1;
  }
  // mpv's events and the network answers are handled on the UI thread's queue.
  bool PumpUntil(const std::function<bool()>& condition, int limitMs = 15000) {
    // Runs the queued UI tasks and then checks the condition, every 5 ms. After limitMs (15 s by
    // default) it returns false, so a stalled playback fails its assertion instead of hanging the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      port_.RunQueuedTasks();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Returns false only if the transport is still busy when PumpUntil's limit runs out.
  bool PlayAndWait(int index) {
    transport_->PlayEntry(index, true);
    return PumpUntil([&] { return !transport_->Busy(); });
  }
  // What the dispatcher does with the commands the player posted.
  void RunPostedCommands() {
    // Swapping empties the port's list first, so commands posted while these run wait for the next
    // call. Only kNext is acted on: an lParam of 1 passes false to Next, and any other value
    // passes true.
    std::vector<testing::FakeUiPort::PostedCommand> posted;
    posted.swap(port_.postedCommands);
    for (const auto& command : posted) {
      if (command.command == command::kNext) transport_->Next(command.lParam != 1);
    }
  }
  // The three texts are the time, the volume and the state, in that order. The display is
  // refreshed first so they are current.
  std::array<std::string, 3> Status() {
    display_->RefreshStatus();
    return port_.statusTexts;
  }
  std::string Title() {
    display_->RefreshTitle();
    return port_.windowTitle;
  }
  // Drains the queue into output_, then returns the texts and clears them, so each call sees only
  // what was said since the last one.
  std::vector<std::string> Spoken() {
    announcements_.Drain();
    std::vector<std::string> said = output_.said;
    output_.said.clear();
    return said;
  }

  static inline fs::path folder_;
  static inline test::VideoMedia media_;
  static inline bool made_ = false;
  int fakes_ = 0;
  testing::FakeUiPort port_;
  Settings settings_;
  PlayQueue queue_;
  RecordingOutput output_;
  // Declared after output_ so it is built after the output it holds, and destroyed before it.
  AnnouncementQueue announcements_{output_};
  std::unique_ptr<audio::AudioEngine> engine_;
  audio::EffectChain chain_;
  audio::Recorder recorder_;
  test::FakeVideoHost host_;
  std::unique_ptr<VideoModule> video_;
  std::unique_ptr<MediaSession> session_;
  std::unique_ptr<Transport> transport_;
  std::unique_ptr<PlayerDisplay> display_;
};

// The film lasts ten seconds. A seek to 2.0 followed by SeekForward with the 5-second step lands
// at 7, so the remaining time is 10 − 7 = 3. The three Speak calls come out as one interrupting
// announcement: "0:07, 0:03, 0:10".
TEST_F(VideoPlaybackTest, TheTransportStatusBarAndTitleFollowTheVideo) {
  Queue({media_.film.string()});
  ASSERT_TRUE(PlayAndWait(0));
  EXPECT_EQ(session_->Kind(), MediaKind::Video);
  EXPECT_TRUE(host_.Shown());
  EXPECT_EQ(Title(), "Harkwell - Harbour Film");
  EXPECT_EQ(settings_.recentFiles.front(), media_.film.string());
  // The loop waits until more than one second has played, so the elapsed time shows as 0:01.
  ASSERT_TRUE(PumpUntil([&] { return transport_->CurrentPosition() > 1.0; }));
  EXPECT_EQ(Status()[2], "Playing | Video");
  EXPECT_EQ(Status()[0], "0:01 / 0:10");

  transport_->PlayPause();
  // The status is polled inside the loop because the paused state reaches the display only through
  // events handled on the UI queue.
  ASSERT_TRUE(PumpUntil([&] { return Status()[2] == "Paused | Video"; }));
  transport_->SeekTo(2.0);
  ASSERT_TRUE(PumpUntil([&] { return std::fabs(transport_->CurrentPosition() - 2.0) < 0.1; }));
  settings_.currentSeek = 1;  // 5 seconds
  transport_->SeekForward();
  ASSERT_TRUE(PumpUntil([&] { return std::fabs(transport_->CurrentPosition() - 7.0) < 0.1; }));
  EXPECT_EQ(Status()[0], "0:07 / 0:10");
  transport_->SpeakElapsed();
  transport_->SpeakRemaining();
  transport_->SpeakTotal();
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!0:07, 0:03, 0:10"}));
  EXPECT_EQ(transport_->JumpToTimeText(), "0:07");

  // A transport volume of 0.5 reaches mpv on its 0–100 scale as "50.000000".
  transport_->SetVolume(0.5);
  transport_->ToggleMute();
  EXPECT_EQ(video_->Property("volume"), "50.000000");
  EXPECT_EQ(video_->Property("mute"), "yes");
  EXPECT_EQ(Status()[1], "Vol: 50%");
  transport_->ToggleMute();
  EXPECT_EQ(video_->Property("mute"), "no");
  transport_->Play();
  ASSERT_TRUE(PumpUntil([&] { return Status()[2] == "Playing | Video"; }));

  // Stop takes effect without pumping: right after it, the kind is None and the host is hidden,
  // and the volume of 50% stays on the status bar.
  transport_->Stop();
  EXPECT_EQ(session_->Kind(), MediaKind::None);
  EXPECT_FALSE(host_.Shown());
  EXPECT_EQ(Status(), (std::array<std::string, 3>{"--:-- / --:--", "Vol: 50%", "Stopped"}));
}

// With autoAdvance off, the end of the video still posts kNext with lParam 0. RunPostedCommands
// turns that into Next(true), which plays the tone. The volume setting of 0.7 is passed to mpv at
// load as "70.000000".
TEST_F(VideoPlaybackTest, TheEndOfAVideoMovesOnEvenWithoutAutoAdvanceAndAudioTakesOver) {
  settings_.autoAdvance = false;
  settings_.volume = 0.7;
  Queue({media_.clip.string(), (folder_ / "tone.mp3").string()});
  ASSERT_TRUE(PlayAndWait(0));
  EXPECT_EQ(video_->Property("volume"), "70.000000");
  // The clip is played to its end here, so this wait lasts as long as the clip.
  ASSERT_TRUE(PumpUntil([&] { return !port_.postedCommands.empty(); }));
  EXPECT_EQ(port_.postedCommands[0].command, command::kNext);
  EXPECT_EQ(port_.postedCommands[0].lParam, 0);  // autoplay
  RunPostedCommands();
  ASSERT_TRUE(PumpUntil([&] { return !transport_->Busy(); }));
  EXPECT_EQ(queue_.current, 1);
  // The audio entry goes to the engine: the session has an output, the video host is hidden, and
  // the status shows the mp3's bitrate.
  EXPECT_EQ(session_->Kind(), MediaKind::Audio);
  EXPECT_TRUE(session_->HasOutput());
  EXPECT_FALSE(host_.Shown());
  EXPECT_EQ(Status()[2], "Playing | 64 kbps");

  // And a video replaces the audio that plays.
  ASSERT_TRUE(PlayAndWait(0));
  // Playing the video again leaves the session without an audio output while mpv plays.
  EXPECT_EQ(session_->Kind(), MediaKind::Video);
  EXPECT_FALSE(session_->HasOutput());
  EXPECT_TRUE(host_.Shown());
}

// The missing file is announced once with an interrupting "Failed to load video", and the queue
// moves on to the clip. No message box is shown, since port_.shown stays empty.
TEST_F(VideoPlaybackTest, AVideoThatFailsToLoadIsSkippedInAQueue) {
  Queue({(folder_ / "missing.mkv").string(), media_.clip.string()});
  ASSERT_TRUE(PlayAndWait(0));
  EXPECT_EQ(queue_.current, 1);
  EXPECT_EQ(session_->Kind(), MediaKind::Video);
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Failed to load video"});
  EXPECT_TRUE(port_.shown.empty());
}

// The test server stands for the site. youTubeDomains names its address, so its watch page counts
// as a YouTube page. The fake yt-dlp prints JSON whose url points back to the server's clip, and
// whose title becomes the window title.
TEST_F(VideoPlaybackTest, AYouTubePageGoesToMpvsHookWithTheProgramsYtdlp) {
  HttpTestServer server;
  server.AddFile("/watch?v=abc", "<html><body>a watch page</body></html>", "text/html");
  server.AddFile("/clip.webm", audio::test::ReadFile(media_.clip), "video/webm");
  settings_.youTubeWebBase = server.Url("");
  settings_.youTubeDomains = "127.0.0.1";
  settings_.ytdlpPath =
      WriteFakeYtdlp("echo '{\"id\": \"abc\", \"title\": \"Harbour Clip\", \"url\": \"" + server.Url("/clip.webm") +
                     "\", \"ext\": \"webm\", \"protocol\": \"http\", \"format_id\": \"0\", \"extractor\": \"generic\"}'")
          .string();
  // The module is rebuilt so it is made after the new yt-dlp path and hosts were set.
  UseVideoLibrary("libmpv.so.2");
  Queue({server.Url("/watch?v=abc")});
  ASSERT_TRUE(PlayAndWait(0));
  EXPECT_EQ(session_->Kind(), MediaKind::Video);
  EXPECT_EQ(Title(), "Harkwell - Harbour Clip");
  // The argument file shows that the page address itself was handed to the program's yt-dlp.
  const std::string arguments = audio::test::ReadFile(folder_ / "yt-dlp-arguments");
  EXPECT_NE(arguments.find(server.Url("/watch?v=abc")), std::string::npos) << arguments;
}

// With a library name that cannot be loaded, opening a video shows one warning that includes the
// dlopen error text, and nothing plays.
TEST_F(VideoPlaybackTest, WithoutLibmpvVideoFilesSayWhyAndYouTubePagesPlayAsAudio) {
  UseVideoLibrary("libmpv-missing.so.9");
  Queue({media_.film.string()});
  ASSERT_TRUE(PlayAndWait(0));
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(port_.shown[0].text,
            "Cannot play video file:\nfilm.mkv\n\nThe video playback engine could not be loaded. Please reinstall "
            "Harkwell.\n\n(Technical detail: dlopen(\"libmpv-missing.so.9\") failed: libmpv-missing.so.9: cannot "
            "open shared object file: No such file or directory)");
  EXPECT_EQ(session_->Kind(), MediaKind::None);

  // The watch page is served as mp3 bytes. Without libmpv it plays through the audio engine, and
  // since port_.shown stays at one entry, no second warning appears.
  HttpTestServer server;
  server.AddFile("/watch?v=abc", audio::test::ReadFile(folder_ / "tone.mp3"), "audio/mpeg");
  settings_.youTubeWebBase = server.Url("");
  settings_.youTubeDomains = "127.0.0.1";
  Queue({server.Url("/watch?v=abc")});
  ASSERT_TRUE(PlayAndWait(0));
  EXPECT_EQ(session_->Kind(), MediaKind::Audio);
  EXPECT_TRUE(session_->HasOutput());
  EXPECT_EQ(port_.shown.size(), 1u);
}

}  // namespace
}  // namespace harkwell
