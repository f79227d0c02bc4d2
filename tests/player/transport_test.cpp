// The player against real files made by ffmpeg, a real output engine on SDL's
// disk driver and a local HTTP server: opening, skipping, the transport rules,
// seeking, volume, the end-of-track command and live streams.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/command_ids.h"
#include "audio/chain/effect_chain.h"
#include "audio/engine/audio_engine.h"
#include "audio/output/output_stream.h"
#include "audio/recording/recorder.h"
#include "audio/tempo/tempo_processor.h"
#include "audio_decode/http_test_server.h"
#include "audio_decode/test_media.h"
#include "i18n/catalogue.h"
#include "player/media_session.h"
#include "player/transport.h"
#include "speech/announcement_queue.h"
#include "speech/speech_output.h"
#include "support_fakes/fake_ui_port.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using audio::test::HttpTestServer;
using audio::test::MakeSine;
using audio::test::RunFfmpeg;
using audio::test::WriteFile;

// Records each phrase with "!" when it was meant to interrupt and "-" otherwise, so tests check
// both the words and the interrupt flag.
struct RecordingOutput : SpeechOutput {
  void Say(std::string_view text, bool interrupt) override { said.push_back((interrupt ? "!" : "-") + std::string(text)); }
  void Stop() override {}
  std::vector<std::string> said;
};

bool WaitUntil(const std::function<bool()>& condition, int limitMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class TransportTest : public ::testing::Test {
 protected:
  // The media is made once for the whole suite: a 10-second WAV and Ogg, a 120-second MP3, a
  // 0.6-second FLAC that ends quickly and a tagged 3-second MP3.
  static void SetUpTestSuite() {
    // The process id in the directory name keeps concurrent runs of the suite apart.
    media_ = fs::temp_directory_path() / ("harkwell-player-" + std::to_string(::getpid()));
    fs::create_directories(media_);
    ASSERT_TRUE(MakeSine(media_ / "short.wav", 10, 44100, "", 440));
    ASSERT_TRUE(MakeSine(media_ / "other.ogg", 10, 44100, "-c:a libvorbis", 660));
    ASSERT_TRUE(MakeSine(media_ / "long.mp3", 120, 44100, "-c:a libmp3lame -b:a 64k", 330));
    ASSERT_TRUE(MakeSine(media_ / "blip.flac", 0.6, 44100, "", 880));
    // The title and artist tags are what TrackChangesAreAnnouncedFromTheTags expects spoken as
    // "Tester - Alpha".
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i sine=duration=3 -metadata title=Alpha -metadata artist=Tester '" +
                          (media_ / "tagged.mp3").string() + "'"));
    std::string garbage;
    // A fixed 20000-byte pattern, the same on every run, that the tests expect to fail to play.
    for (int i = 0; i < 20000; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) % 256));
    WriteFile(media_ / "broken.mp3", garbage);
  }
  static void TearDownTestSuite() { fs::remove_all(media_); }

  void SetUp() override {
    // SDL's disk driver writing to /dev/null lets the real output engine run with no sound device;
    // both variables are set before the engine is built.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    BuildCatalogue();
    settings_.bufferSizeMs = 300;
    settings_.updatePeriodMs = 20;
    engine_ = std::make_unique<audio::AudioEngine>(port_, settings_, [] {});
    ASSERT_TRUE(engine_->Start());
    announcements_.AttachPort(&port_);
    announcements_.Enable();
    MediaSessionHooks sessionHooks;
    // Gives the stored resume point only for resumeLocation_ and only when it lies inside the
    // file, else 0: 30 seconds for the 120-second long.mp3.
    sessionHooks.resumePosition = [this](const std::string& location, double length) {
      return location == resumeLocation_ && resumeSeconds_ < length ? resumeSeconds_ : 0.0;
    };
    session_ = std::make_unique<MediaSession>(port_, settings_, *engine_, chain_, recorder_, queue_, sessionHooks);
    TransportHooks hooks;
    // Collects every stored position in order; the third argument is not kept.
    hooks.storePosition = [this](const std::string& location, double position, double) {
      stored_.push_back({location, position});
    };
    transport_ = std::make_unique<Transport>(settings_, queue_, *session_, chain_, hooks);
  }
  // Transport holds a reference to the session and the session one to the engine, so they go in
  // that order and the engine stops last.
  void TearDown() override {
    transport_.reset();
    session_.reset();
    audio::DestroyTempoProcessor();
    announcements_.Shutdown();
    engine_->Stop();
  }

  std::string Media(const char* name) const { return (media_ / name).string(); }
  // current goes back to -1 so each test starts with no entry chosen.
  void Queue(std::vector<std::string> entries) {
    queue_.entries = std::move(entries);
    queue_.current = -1;
  }
  // The network answer arrives on the UI thread: pump it like the message loop.
  bool PumpUntil(const std::function<bool()>& condition) {
    // Queued UI tasks run before each check, so answers posted from other threads are delivered.
    return WaitUntil([&] {
      port_.RunQueuedTasks();
      return condition();
    });
  }
  // Drains queued announcements into output_ and returns everything said so far, not just since
  // the last call; tests wanting only new phrases clear output_.said.
  std::vector<std::string> Spoken() {
    announcements_.Drain();
    return output_.said;
  }
  // True once playback passes the given position within the wait limit, showing that sound really
  // advances.
  bool HeardMoreThan(double seconds) {
    return WaitUntil([&] { return transport_->CurrentPosition() > seconds; });
  }

  // Static so the suite-level setup and every test share the one media directory.
  static inline fs::path media_;
  testing::FakeUiPort port_;
  Settings settings_;
  PlayQueue queue_;
  RecordingOutput output_;
  // Declared after output_, so the output exists when the queue is built from it.
  AnnouncementQueue announcements_{output_};
  std::unique_ptr<audio::AudioEngine> engine_;
  audio::EffectChain chain_;
  audio::Recorder recorder_;
  std::unique_ptr<MediaSession> session_;
  std::unique_ptr<Transport> transport_;
  std::string resumeLocation_;
  double resumeSeconds_ = 0;
  std::vector<std::pair<std::string, double>> stored_;
};

TEST_F(TransportTest, OpensPlaysAndRemembersTheFile) {
  Queue({Media("short.wav")});
  // A local file opens synchronously: the session has output as soon as PlayEntry returns.
  transport_->PlayEntry(0, true);
  ASSERT_TRUE(session_->HasOutput());
  EXPECT_EQ(session_->Kind(), MediaKind::Audio);
  EXPECT_NEAR(session_->LengthSeconds(), 10.0, 0.01);
  EXPECT_TRUE(HeardMoreThan(0.2));
  // Opening a file puts it at the front of the recent files.
  EXPECT_EQ(settings_.recentFiles.front(), Media("short.wav"));
  // An empty shown list means no message box appeared.
  EXPECT_TRUE(port_.shown.empty());
}

// DSD files (.dsf, .dff, DSD in WavPack) decode to PCM at 352.8 kHz and more,
// which no tempo processor takes: they play at a rate at most 192 kHz, with
// every algorithm, at a changed tempo and rate too.
TEST_F(TransportTest, DsdAndRatesAbove192kHzPlayWithEveryTempoAlgorithm) {
  // The DSD samples live in a corpus directory fixed at build time; without it the test is
  // skipped.
  const fs::path corpus = HARKWELL_CORPORA_DIR;
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpora";
  // A 384 kHz 24-bit WAV is the non-DSD case above 192 kHz.
  ASSERT_TRUE(MakeSine(media_ / "high.wav", 3, 384000, "-c:a pcm_s24le", 1000));
  settings_.tempoPercent = 20;
  settings_.rate = 1.25;
  // Tempo 20% and rate 1.25 are set for all three algorithms, so the lowered rate is checked under
  // a changed tempo too.
  for (int algorithm = 0; algorithm < 3; ++algorithm) {
    settings_.tempoAlgorithm = algorithm;
    for (const std::string& file : {(corpus / "5644800-2ch-s01-silence.dsf").string(),
                                    (corpus / "5644800-2ch-s01-silence.dff").string(), (corpus / "dsd.wv").string(),
                                    Media("high.wav")}) {
      SCOPED_TRACE(file + " with algorithm " + std::to_string(algorithm));
      Queue({file});
      transport_->PlayEntry(0, true);
      EXPECT_TRUE(session_->HasOutput());
      // The rate must land between 176.4 and 192 kHz.
      EXPECT_LE(session_->SourceRate(), 192000.0);
      EXPECT_GE(session_->SourceRate(), 176400.0);
    }
  }
  // The streamed message is built only when the check fails, that is when shown is non-empty, so
  // front() is valid there.
  EXPECT_TRUE(port_.shown.empty()) << port_.shown.front().text;
}

TEST_F(TransportTest, SpokenTimesInterrupt) {
  Queue({Media("short.wav")});
  transport_->PlayEntry(0, true);
  // This drain and clear discard what opening the file announced, leaving only the three time
  // phrases.
  Spoken();
  output_.said.clear();
  transport_->SpeakTotal();
  // Draining after each call mirrors separate key presses, so no phrase replaces another before it
  // is said.
  Spoken();
  transport_->SpeakElapsed();
  Spoken();
  transport_->SpeakRemaining();
  const std::vector<std::string> said = Spoken();
  ASSERT_EQ(said.size(), 3u);
  // The total of the 10-second file reads "0:10".
  EXPECT_EQ(said[0], "!0:10");
  for (const std::string& text : said) EXPECT_EQ(text.front(), '!') << text;
}

TEST_F(TransportTest, BrokenEntriesOfAQueueAreSkippedSilently) {
  // In a queue of several entries, an undecodable file and a missing one are passed over with no
  // message until other.ogg, index 2, opens.
  Queue({Media("broken.mp3"), Media("missing.mp3"), Media("other.ogg")});
  transport_->PlayEntry(0, true);
  EXPECT_EQ(queue_.current, 2);
  EXPECT_TRUE(session_->HasOutput());
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_FALSE(transport_->Busy());
}

TEST_F(TransportTest, ASingleBrokenFileShowsWhyAndPlaysNothing) {
  Queue({Media("broken.mp3")});
  transport_->PlayEntry(0, true);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].caption, "Harkwell");
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Error);
  // rfind at position 0 checks that the text starts with this prefix; the reason follows it.
  EXPECT_EQ(port_.shown[0].text.rfind("Cannot play file:\nbroken.mp3\n\n", 0), 0u) << port_.shown[0].text;
  EXPECT_FALSE(session_->HasOutput());
  // A failed single entry still stays the current one.
  EXPECT_EQ(queue_.current, 0);

  Queue({Media("missing.mp3")});
  transport_->PlayEntry(0, true);
  ASSERT_EQ(port_.shown.size(), 2u);
  EXPECT_EQ(port_.shown[1].text, "Cannot play file:\nmissing.mp3\n\nCould not open the file.");
}

TEST_F(TransportTest, VideoFilesAndOtherSchemesAreRefusedWithTheirMessages) {
  bool opened = true;
  // The extension is matched regardless of case, and the callback reports false.
  session_->OpenFile("/films/Movie.MKV", [&](bool result) { opened = result; });
  EXPECT_FALSE(opened);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].text,
            "Cannot play video file:\nMovie.MKV\n\nThe video playback engine could not be loaded. Please reinstall "
            "Harkwell.");
  EXPECT_EQ(port_.shown[0].icon, MessageIcon::Warning);
  // Only http and https are accepted, whatever the rest of the URL.
  session_->OpenFile("ftp://example.invalid/a.mp3", [&](bool result) { opened = result; });
  ASSERT_EQ(port_.shown.size(), 2u);
  EXPECT_EQ(port_.shown[1].text, "Only http:// and https:// URLs are supported.");
  // WebM counts as video while MP4 does not.
  EXPECT_TRUE(IsVideoPath("a.webm"));
  EXPECT_FALSE(IsVideoPath("a.mp4"));
}

TEST_F(TransportTest, AFailedUrlNamesItsFirstHundredCharacters) {
  // Nothing listens on the unused port, so the connection fails; the 150-character path makes the
  // URL longer than 100 characters.
  const std::string url =
      "http://127.0.0.1:" + std::to_string(audio::test::UnusedPort()) + "/" + std::string(150, 'a');
  bool done = false;
  session_->OpenUrl(url, false, [&](bool opened) {
    EXPECT_FALSE(opened);
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done; }));
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0].text,
            "Cannot play URL:\n" + url.substr(0, 100) + "...\n\nError: Could not connect to URL. (code 2)");
  EXPECT_FALSE(session_->Loading());
}

TEST_F(TransportTest, SeekingMovesWhatIsHeard) {
  Queue({Media("long.mp3")});
  transport_->PlayEntry(0, true);
  transport_->SeekTo(60.0);
  EXPECT_NEAR(transport_->CurrentPosition(), 60.0, 0.05);
  // Playing on past 60.3 but staying below 62 shows the sound itself moved to the seek point.
  EXPECT_TRUE(HeardMoreThan(60.3));
  EXPECT_LT(transport_->CurrentPosition(), 62.0);
  // Seeking back 100 seconds from about 60 stops at 0.
  transport_->SeekBy(-100.0);
  EXPECT_NEAR(transport_->CurrentPosition(), 0.0, 0.05);
  transport_->SeekTo(500.0);  // clamped to the length
  EXPECT_NEAR(transport_->CurrentPosition(), 120.0, 0.1);
  // "1:30" is read as minutes and seconds, 90 seconds.
  transport_->JumpToTime("1:30");
  EXPECT_NEAR(transport_->CurrentPosition(), 90.0, 0.05);
  // Text that does not parse leaves the position alone; the wider tolerance covers the playback in
  // between.
  transport_->JumpToTime("nonsense");
  EXPECT_NEAR(transport_->CurrentPosition(), 90.0, 0.3);
  // The Jump to Time text starts from the current position, about 90 seconds, so it reads "1:3"
  // followed by a digit.
  EXPECT_EQ(transport_->JumpToTimeText().rfind("1:3", 0), 0u);
}

TEST_F(TransportTest, PreviousRestartsAfterThreeSecondsElseGoesBack) {
  Queue({Media("short.wav"), Media("other.ogg")});
  transport_->PlayEntry(1, true);
  // Past three seconds Previous restarts the current entry; at 2 seconds it goes to the entry
  // before.
  transport_->SeekTo(4.0);
  transport_->Previous();
  EXPECT_EQ(queue_.current, 1);
  EXPECT_LT(transport_->CurrentPosition(), 1.0);
  transport_->SeekTo(2.0);
  transport_->Previous();
  EXPECT_EQ(queue_.current, 0);
  transport_->Previous();  // the first entry opens again
  EXPECT_EQ(queue_.current, 0);
  EXPECT_TRUE(session_->HasOutput());
}

TEST_F(TransportTest, NextFollowsRepeatAndStopsAtTheEnd) {
  Queue({Media("short.wav"), Media("other.ogg")});
  transport_->PlayEntry(0, true);
  // Repeat mode 1 makes Next reopen the same entry; mode 0 moves on.
  settings_.repeatMode = 1;
  transport_->Next(true);
  EXPECT_EQ(queue_.current, 0);
  settings_.repeatMode = 0;
  transport_->Next(true);
  EXPECT_EQ(queue_.current, 1);
  transport_->Next(true);  // past the end: stopped at the start, still open
  EXPECT_EQ(queue_.current, 1);
  ASSERT_TRUE(session_->HasOutput());
  EXPECT_EQ(session_->Output()->GetActivity(), audio::Activity::Stopped);
  EXPECT_NEAR(transport_->CurrentPosition(), 0.0, 0.05);
  // Repeat mode 2 wraps from the last entry to the first.
  settings_.repeatMode = 2;
  transport_->Next(true);
  EXPECT_EQ(queue_.current, 0);
  settings_.repeatMode = 0;
  settings_.shuffle = true;
  // With two entries and shuffle on, every Next must land on the other entry.
  for (int i = 0; i < 4; ++i) {
    const int before = queue_.current;
    transport_->Next(true);
    EXPECT_NE(queue_.current, before);
  }
}

TEST_F(TransportTest, PauseRewindsByTheSettingButNotBelowZero) {
  // Pausing rewinds 2 seconds: from 1.5 it stops at 0, from 30 it lands near 28.
  settings_.rewindOnPauseMs = 2000;
  Queue({Media("long.mp3")});
  transport_->PlayEntry(0, true);
  transport_->SeekTo(1.5);
  transport_->Pause();
  EXPECT_EQ(session_->Output()->GetActivity(), audio::Activity::Paused);
  EXPECT_NEAR(transport_->CurrentPosition(), 0.0, 0.05);
  transport_->Play();
  transport_->SeekTo(30.0);
  transport_->Pause();
  EXPECT_NEAR(transport_->CurrentPosition(), 28.0, 0.3);
}

TEST_F(TransportTest, PlayWhilePlayingRestartsAndPlayAfterStopStartsFromZero) {
  Queue({Media("long.mp3")});
  transport_->PlayEntry(0, true);
  transport_->SeekTo(40.0);
  // Play while playing restarts the entry from the start.
  transport_->Play();
  EXPECT_LT(transport_->CurrentPosition(), 1.0);
  transport_->SeekTo(40.0);
  transport_->Stop();
  EXPECT_EQ(session_->Output()->GetActivity(), audio::Activity::Stopped);
  // After Stop, PlayPause plays again from 0.
  transport_->PlayPause();
  EXPECT_EQ(session_->Output()->GetActivity(), audio::Activity::Playing);
  EXPECT_LT(transport_->CurrentPosition(), 1.0);
}

TEST_F(TransportTest, VolumeClampsAndAnnounces) {
  // Drained after each key, as the message loop would between key presses.
  settings_.volume = 1.0;
  // Without amplification the volume cannot pass 100%, yet the step still announces it.
  transport_->StepVolume(+1);
  EXPECT_DOUBLE_EQ(settings_.volume, 1.0);
  Spoken();
  settings_.allowAmplify = true;
  transport_->StepVolume(+1);
  // With amplification one step adds 0.02.
  EXPECT_NEAR(settings_.volume, 1.02, 1e-9);
  Spoken();
  transport_->SetVolume(9.0);
  // SetVolume clamps 9.0 to 4.0, read as 400%.
  EXPECT_DOUBLE_EQ(settings_.volume, 4.0);
  Spoken();
  transport_->ToggleMute();
  EXPECT_TRUE(transport_->Muted());
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!Volume 100%", "!Volume 102%", "!Volume 400%", "!Muted"}));
  // The scheduler's mute says nothing and leaves a recording its sound: it
  // silences the output, not the volume stage; the key lifts it.
  transport_->SetMuted(false);
  EXPECT_FALSE(transport_->Muted());
  EXPECT_FALSE(chain_.Muted());
  transport_->SetMuted(true);
  EXPECT_TRUE(transport_->Muted());
  EXPECT_TRUE(chain_.Silenced());
  EXPECT_FALSE(chain_.Muted());
  // Still the four phrases from above: the scheduler's calls said nothing.
  EXPECT_EQ(Spoken().size(), 4u);
  transport_->ToggleMute();
  EXPECT_FALSE(transport_->Muted());
  EXPECT_FALSE(chain_.Silenced());
  EXPECT_EQ(Spoken().back(), "!Unmuted");
}

TEST_F(TransportTest, TheEndOfATrackAsksForTheNextEntry) {
  Queue({Media("blip.flac")});
  transport_->PlayEntry(0, true);
  // The end is reported by posting a command through the UI port rather than by changing the entry
  // directly.
  ASSERT_TRUE(WaitUntil([&] { return !port_.postedCommands.empty(); }));
  EXPECT_EQ(port_.postedCommands[0].command, command::kNext);
  // With auto-advance on, lParam 0 opens the next entry playing.
  EXPECT_EQ(port_.postedCommands[0].lParam, 0);

  settings_.autoAdvance = false;
  settings_.repeatMode = 0;
  port_.postedCommands.clear();
  transport_->PlayEntry(0, true);
  ASSERT_TRUE(WaitUntil([&] { return !port_.postedCommands.empty(); }));
  EXPECT_EQ(port_.postedCommands[0].lParam, 1);  // the next entry opens paused
}

TEST_F(TransportTest, ResumePositionsAreUsedAndStoredWhenLeavingLongFiles) {
  resumeLocation_ = Media("long.mp3");
  resumeSeconds_ = 30.0;
  // The threshold is one minute here, so the 120-second long.mp3 qualifies and leaving it at 75
  // seconds stores 75.
  settings_.rememberPosMinutes = 1;
  Queue({Media("long.mp3"), Media("short.wav")});
  transport_->PlayEntry(0, true);
  EXPECT_NEAR(transport_->CurrentPosition(), 30.0, 0.1);
  transport_->SeekTo(75.0);
  transport_->PlayEntry(1, true);
  ASSERT_EQ(stored_.size(), 1u);
  EXPECT_EQ(stored_[0].first, Media("long.mp3"));
  EXPECT_NEAR(stored_[0].second, 75.0, 0.2);
  transport_->PlayEntry(0, true);  // a 10-second file is too short to remember
  EXPECT_EQ(stored_.size(), 1u);
}

TEST_F(TransportTest, TrackChangesAreAnnouncedFromTheTags) {
  settings_.speakTrackChange = true;
  Queue({Media("tagged.mp3"), Media("short.wav")});
  transport_->PlayEntry(0, true);
  // This drain does not clear output_, so the final list holds both announcements.
  Spoken();
  // false opens the entry paused, and its announcement falls back to the file name when there are
  // no tags.
  transport_->PlayEntry(1, false);
  EXPECT_EQ(session_->Output()->GetActivity(), audio::Activity::Paused);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"!Tester - Alpha", "!short.wav"}));
}

TEST_F(TransportTest, ASeekAskedForWhileANetworkEntryOpensLandsOnceItHasOpened) {
  HttpTestServer server;
  server.AddFile("/episode.mp3", audio::test::ReadFile(media_ / "long.mp3"), "audio/mpeg");
  Queue({server.Url("/episode.mp3")});
  // A network entry opens in the background, so the transport is busy right after asking.
  transport_->PlayEntry(0, true);
  EXPECT_TRUE(transport_->Busy());
  transport_->SeekTo(42.0);  // a bookmark's jump right after asking for its entry
  ASSERT_TRUE(PumpUntil([&] { return !transport_->Busy(); }));
  ASSERT_TRUE(session_->HasOutput());
  EXPECT_FALSE(session_->Live());
  // The seek asked for while busy is applied once the open completes.
  EXPECT_NEAR(transport_->CurrentPosition(), 42.0, 0.5);
}

TEST_F(TransportTest, AnEntryAskedForWithAReportSaysOnceWhetherItOpened) {
  std::vector<bool> reports;
  auto report = [&reports](bool opened) { reports.push_back(opened); };
  Queue({Media("short.wav")});
  transport_->PlayEntry(0, true, report);
  // A local entry reports at once, before PlayEntry returns.
  EXPECT_EQ(reports, std::vector<bool>{true});
  Queue({Media("broken.mp3")});
  transport_->PlayEntry(0, true, report);
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  // An index past the queue's end reports false.
  transport_->PlayEntry(5, true, report);  // no such entry
  EXPECT_EQ(reports, (std::vector<bool>{true, false, false}));

  // A network entry reports when its open ends.
  HttpTestServer server;
  server.AddFile("/song.wav", audio::test::ReadFile(media_ / "short.wav"), "audio/wav");
  Queue({server.Url("/song.wav"), Media("other.ogg")});
  transport_->PlayEntry(0, true, report);
  // The network result arrives only through the pumped UI tasks.
  ASSERT_TRUE(PumpUntil([&] { return reports.size() == 4; }));
  EXPECT_TRUE(reports.back());
  transport_->PlayEntry(1, true);  // a later entry without a report reports nothing
  EXPECT_EQ(reports.size(), 4u);
}

TEST_F(TransportTest, TheNewestRequestWinsOverAnEntryStillOpening) {
  std::vector<std::string> reports;
  // Builds a report that tags each result with the request's name.
  auto report = [&reports](const std::string& who) { return [&reports, who](bool opened) {
    reports.push_back(who + (opened ? " opened" : " given up"));
  }; };
  HttpTestServer server;
  server.AddFile("/first.wav", audio::test::ReadFile(media_ / "short.wav"), "audio/wav");
  server.AddFile("/second.mp3", audio::test::ReadFile(media_ / "long.mp3"), "audio/mpeg");
  Queue({server.Url("/first.wav"), server.Url("/second.mp3"), Media("other.ogg")});

  // A second network request while the first opens: the first is given up
  // at once and its late answer never plays.
  transport_->PlayEntry(0, true, report("first"));
  transport_->PlayEntry(1, true, report("second"));
  // The first request is reported as given up as soon as the second one is made.
  EXPECT_EQ(reports, std::vector<std::string>{"first given up"});
  ASSERT_TRUE(PumpUntil([&] { return reports.size() == 2; }));
  EXPECT_EQ(reports.back(), "second opened");
  EXPECT_EQ(queue_.current, 1);
  // The length proves the open that played was the second request's file.
  EXPECT_GT(session_->LengthSeconds(), 60.0);  // long.mp3, not short.wav

  // A local file asked for while a network entry opens plays at once; the
  // network answer arriving later changes nothing.
  reports.clear();
  transport_->PlayEntry(0, true, report("network"));
  transport_->PlayEntry(2, true, report("local"));
  // The local file both gives up the network request and opens within the call.
  EXPECT_EQ(reports, (std::vector<std::string>{"network given up", "local opened"}));
  const double localLength = session_->LengthSeconds();
  const auto changed = [&] {
    port_.RunQueuedTasks();
    return queue_.current != 2 || session_->LengthSeconds() != localLength;
  };
  // For two seconds the late network answer must change neither the entry nor the length.
  EXPECT_FALSE(WaitUntil(changed, 2000));
  EXPECT_FALSE(transport_->Busy());
}

TEST_F(TransportTest, LiveStreamsCannotPauseRefuseTempoAndStopForGood) {
  ASSERT_TRUE(MakeSine(media_ / "radio.mp3", 2, 44100, "-c:a libmp3lame -b:a 128k", 500));
  HttpTestServer server;
  server.AddRadio("/live", {audio::test::ReadFile(media_ / "radio.mp3"), 8192, {"Station - Song"}, 4});
  Queue({server.Url("/live")});
  transport_->PlayEntry(0, true);
  // The live stream opens in the background, so the UI tasks are pumped until output exists.
  ASSERT_TRUE(PumpUntil([&] { return session_->HasOutput(); }));
  EXPECT_FALSE(transport_->Busy());
  EXPECT_TRUE(session_->Live());
  transport_->Pause();
  // Pause on a live stream only announces that it cannot pause.
  EXPECT_EQ(Spoken(), std::vector<std::string>{"!Cannot pause live stream"});
  session_->ApplyTempo(50.0);
  session_->ApplyPitch(3.0);
  ASSERT_NE(session_->Processor(), nullptr);
  // Tempo is refused on a live stream and stays at 0, while pitch is still applied.
  EXPECT_FLOAT_EQ(session_->Processor()->GetTempo(), 0.0f);
  EXPECT_FLOAT_EQ(session_->Processor()->GetPitch(), 3.0f);
  transport_->PlayPause();  // playing live: stops and lets go of everything
  EXPECT_FALSE(session_->HasOutput());
  EXPECT_FALSE(session_->Live());
  // Stopping live playback also destroys the tempo processor.
  EXPECT_FALSE(audio::HasTempoProcessor());
}

}  // namespace
}  // namespace harkwell
