// The PulseAudio output on a real server: a private PulseAudio daemon whose
// null sinks play the program's own format, so their monitors (recorded with
// parec) hold exactly the frames played. The stream is corked and the
// program's audio threads sleep while nothing plays; a pause keeps what the
// server holds and the resume loses no frame; the position at a pause is
// what was played; a seek is heard without waiting behind the server's
// buffer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/output/output_engine.h"
#include "audio_output/disk_device.h"
#include "audio_output/test_signals.h"
#include "audio_output/thread_sleeps.h"
#include "support_fakes/pulse_server.h"

namespace harkwell::audio {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using harkwell::testing::Spawn;
using harkwell::testing::StopProcess;
using testing::SequenceSource;
using testing::SequenceValue;
using testing::WaitFor;
using testing::WaitHeard;

// A run of consecutive sequence frames in a recording: the frame it starts
// with, modulo the sequence's period, and its length. Runs shorter than a
// millisecond and a half (a fade-in's scaled frames) are left out.
struct SequenceRun {
  std::int64_t firstIndex = 0;
  std::int64_t frames = 0;
};
std::vector<SequenceRun> Runs(const std::vector<float>& recording) {
  constexpr std::int64_t kPeriod = 8192;
  std::vector<SequenceRun> runs;
  std::int64_t expected = -1;
  for (std::size_t f = 0; f < recording.size() / 2; ++f) {
    const float value = recording[f * 2];
    if (expected >= 0 && value == SequenceValue(expected)) {
      ++runs.back().frames;
      expected = (expected + 1) % kPeriod;
      continue;
    }
    expected = -1;
    if (value == 0.0f) continue;
    const auto index = static_cast<std::int64_t>(std::lround((value - 0.1f) / 0.8f * kPeriod)) % kPeriod;
    if (value != SequenceValue(index)) continue;  // scaled by a fade
    if (!runs.empty() && runs.back().frames < 64) runs.pop_back();
    runs.push_back(SequenceRun{index, 1});
    expected = (index + 1) % kPeriod;
  }
  if (!runs.empty() && runs.back().frames < 64) runs.pop_back();
  return runs;
}

class PulseOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!harkwell::testing::PulseServer::Available()) GTEST_SKIP() << "pulseaudio (with parec and pactl) is not installed";
    ASSERT_TRUE(server_.Start());
    ASSERT_EQ(engine_.Start(OutputEngine::kDefaultDevice, OutputConfig{500, 100}), AudioError::Ok);
    ASSERT_EQ(engine_.DriverName(), "pulseaudio");
  }

  std::unique_ptr<OutputStream> Create(std::shared_ptr<AudioSource> source) {
    CreatedStream created = engine_.CreateStream(std::move(source));
    EXPECT_EQ(created.error, AudioError::Ok);
    return std::move(created.stream);
  }

  // "Corked: yes" or "Corked: no" for each of the server's playback streams.
  std::vector<bool> Corked() {
    const fs::path listing = server_.RuntimeFolder() / "inputs.txt";
    const pid_t pactl = Spawn({"pactl", "list", "sink-inputs"}, listing);
    int status = 0;
    ::waitpid(pactl, &status, 0);
    std::vector<bool> corked;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
      if (line.find("Corked:") != std::string::npos) corked.push_back(line.find("yes") != std::string::npos);
    }
    return corked;
  }

  // Records the default sink while `play` runs, then what it played after.
  std::vector<float> Recorded(const std::function<void()>& play) {
    const fs::path file = server_.RuntimeFolder() / "monitor.raw";
    const pid_t parec = server_.Record("harkwell_a", file);
    std::this_thread::sleep_for(300ms);  // the recorder connects
    play();
    std::this_thread::sleep_for(500ms);  // what the server held comes out
    StopProcess(parec);
    return testing::ReadStereoFile(file);
  }

  harkwell::testing::PulseServer server_;
  OutputEngine engine_;
};

TEST_F(PulseOutput, TheStreamIsCorkedAndTheThreadsSleepWhileNothingPlays) {
  auto stream = Create(std::make_shared<testing::ToneSource>(440.0, 44100, 2, 0.3f, std::nullopt));
  ASSERT_TRUE(WaitFor([&] { return engine_.Resting(); }));
  EXPECT_EQ(Corked(), std::vector<bool>{true});
  const auto threads = testing::SleepsByThread();
  for (const char* name : {"harkwell-mix", "harkwell-pulse", "harkwell-device"}) {
    ASSERT_EQ(threads.count(name), 1u) << name;
  }
  auto sleepsOfAll = [] {
    long total = 0;
    for (const auto& [name, sleeps] : testing::SleepsByThread()) {
      if (name.rfind("harkwell-", 0) == 0) total += sleeps;
    }
    return total;
  };
  const long idleBefore = sleepsOfAll();
  std::this_thread::sleep_for(1s);
  EXPECT_LE(sleepsOfAll() - idleBefore, 2);

  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitHeard(*stream, 4410));
  EXPECT_EQ(Corked(), std::vector<bool>{false});
  const long playingBefore = sleepsOfAll();
  std::this_thread::sleep_for(1s);
  EXPECT_GE(sleepsOfAll() - playingBefore, 10);  // it does wake while it plays

  ASSERT_TRUE(stream->Pause());
  ASSERT_TRUE(WaitFor([&] { return engine_.Resting(); }));
  EXPECT_EQ(Corked(), std::vector<bool>{true});
  const long pausedBefore = sleepsOfAll();
  std::this_thread::sleep_for(1s);
  EXPECT_LE(sleepsOfAll() - pausedBefore, 2);
}

// Pause and resume lose nothing: every frame of the source is played once, in
// order; and the position at the pause is where the sound stopped.
TEST_F(PulseOutput, PauseKeepsWhatTheServerHoldsAndThePositionIsWhatWasPlayed) {
  constexpr std::int64_t kFrames = 2 * 44100;
  auto stream = Create(std::make_shared<SequenceSource>(44100, kFrames));
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  std::int64_t pausedAt = -1;
  const std::vector<float> recording = Recorded([&] {
    ASSERT_TRUE(stream->Play());
    ASSERT_TRUE(WaitHeard(*stream, 22050));
    ASSERT_TRUE(stream->Pause());
    ASSERT_TRUE(WaitFor([&] { return engine_.Resting(); }));
    std::this_thread::sleep_for(200ms);  // the server's answer to the cork
    pausedAt = stream->PositionFrames();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stream->PositionFrames(), pausedAt);
    ASSERT_TRUE(stream->Play());
    ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  });
  const std::vector<SequenceRun> runs = Runs(recording);
  ASSERT_EQ(runs.size(), 2u);  // before and after the pause, nothing else
  EXPECT_EQ(runs[0].firstIndex, 0);
  EXPECT_EQ(runs[1].firstIndex, runs[0].frames % 8192);
  EXPECT_EQ(runs[0].frames + runs[1].frames, kFrames);
  // The server had about 0.15 s queued; the position counts it as not heard.
  EXPECT_NEAR(static_cast<double>(pausedAt), static_cast<double>(runs[0].frames), 0.01 * 44100);
}

// After a seek the old position stops at once instead of playing on through
// the server's buffer, and the new one follows from its exact frame.
TEST_F(PulseOutput, ASeekDropsWhatTheServerHolds) {
  constexpr std::int64_t kFrames = 10 * 44100;
  constexpr std::int64_t kTarget = 6 * 44100;
  auto stream = Create(std::make_shared<SequenceSource>(44100, kFrames));
  std::int64_t heardAtSeek = -1;
  const std::vector<float> recording = Recorded([&] {
    ASSERT_TRUE(stream->Play());
    ASSERT_TRUE(WaitHeard(*stream, 22050));
    heardAtSeek = stream->PositionFrames();
    ASSERT_TRUE(stream->Seek(kTarget));
    ASSERT_TRUE(WaitHeard(*stream, 22050));
    ASSERT_TRUE(stream->Pause());
  });
  const std::vector<SequenceRun> runs = Runs(recording);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].firstIndex, 0);
  EXPECT_LT(runs[0].frames - heardAtSeek, static_cast<std::int64_t>(0.06 * 44100));  // not the server's 0.15 s more
  // The new run starts within the 5 ms fade-in and goes on without a gap.
  EXPECT_NEAR(static_cast<double>(runs[1].firstIndex), static_cast<double>(kTarget % 8192), 230.0);
  EXPECT_GT(runs[1].frames, 22050 - 230);
}

}  // namespace
}  // namespace harkwell::audio
