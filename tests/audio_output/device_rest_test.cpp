// When the device runs, rests and forgets what it holds, with a device of the
// test's own: it keeps a queue like a sound server's, pulls only when the
// test says so, and logs what the mixer asked of it. The mixing thread is the
// real one. Also: positions count what the device still holds as not heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/output/mixer.h"
#include "audio/output/output_engine.h"
#include "audio_output/disk_device.h"
#include "audio_output/test_signals.h"
#include "audio_output/thread_sleeps.h"

namespace harkwell::audio {
namespace {

using namespace std::chrono_literals;
using testing::SequenceSource;
using testing::SequenceValue;
using testing::WaitFor;

class QueueDevice final : public DeviceBackend {
 public:
  std::vector<OutputDevice> Devices() override { return {OutputDevice{1, "Queue", true, true}}; }
  AudioError Open(int, int, Mixer& mixer) override {
    mixer_ = &mixer;
    return AudioError::Ok;
  }
  void Close() override { mixer_ = nullptr; }
  DeviceTiming Timing() const override { return DeviceTiming{200, 50}; }
  std::string DriverName() const override { return "queue"; }
  void Resume() override { Log("resume"); }
  void Suspend() override { Log("suspend"); }
  void DropQueued() override { Log("drop"); }
  std::int64_t QueuedFrames() const override { return queued.load(); }
  void TopUp() override {}

  // What the device would take from the mixer now (never silence).
  std::vector<float> Pull(std::size_t frames) {
    std::vector<float> out(frames * 2);
    out.resize(mixer_->Render(out.data(), frames, true) * 2);
    return out;
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool Called(const std::string& call) const {
    const auto calls = Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  void ForgetCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  std::atomic<std::int64_t> queued{0};

 private:
  void Log(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  Mixer* mixer_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class DeviceRest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_.Start(OutputEngine::kDefaultDevice, OutputConfig{500, 20}), AudioError::Ok);
  }
  std::unique_ptr<OutputStream> Sequence(std::int64_t frames) {
    CreatedStream created = engine_.CreateStream(std::make_shared<SequenceSource>(44100, frames));
    EXPECT_EQ(created.error, AudioError::Ok);
    return std::move(created.stream);
  }
  // Pulls until the stream's first frames arrive (the mixing thread primes it).
  std::vector<float> PullOnceReady(std::size_t frames) {
    std::vector<float> got;
    WaitFor([&] { return !(got = device_->Pull(frames)).empty(); });
    return got;
  }

  std::shared_ptr<QueueDevice> device_ = std::make_shared<QueueDevice>();
  OutputEngine engine_{[device = device_](DeviceWorker&) { return device; }};
};

TEST_F(DeviceRest, NothingPlayingRestsTheDeviceAndTheMixingThread) {
  auto stream = Sequence(44100);
  ASSERT_TRUE(WaitFor([&] { return engine_.Resting(); }));
  EXPECT_FALSE(device_->Called("resume"));
  ASSERT_EQ(testing::SleepsByThread().count("harkwell-mix"), 1u);
  EXPECT_LE(testing::SleepsDuring("harkwell-mix", 300ms), 1);  // 20 ms update period: 15 passes if awake
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return device_->Called("resume"); }));
  EXPECT_FALSE(engine_.Resting());
  EXPECT_GE(testing::SleepsDuring("harkwell-mix", 300ms), 5);  // awake while it plays
}

// A pause rests the device at once and keeps what it holds; resuming goes on
// with the very next frame.
TEST_F(DeviceRest, PauseRestsAtOnceAndResumeLosesNoFrame) {
  auto stream = Sequence(44100);
  ASSERT_TRUE(stream->Play());
  const std::vector<float> first = PullOnceReady(3000);
  ASSERT_EQ(first.size(), 6000u);
  device_->queued = 500;  // still in the device when the pause comes
  ASSERT_TRUE(stream->Pause());
  ASSERT_TRUE(WaitFor([&] { return engine_.Resting(); }));
  EXPECT_EQ(device_->Calls(), (std::vector<std::string>{"resume", "suspend"}));  // nothing dropped
  EXPECT_EQ(stream->PositionFrames(), 2500);  // what was heard, not what was handed on
  EXPECT_TRUE(device_->Pull(1000).empty());   // a paused stream gives nothing

  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return device_->Calls().size() == 3; }));
  EXPECT_EQ(device_->Calls().back(), "resume");
  const std::vector<float> next = PullOnceReady(1000);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[0], SequenceValue(3000));
}

// The end of a stream is played out before the device rests: a sound
// server's last fifth of a second must not wait in a corked stream.
TEST_F(DeviceRest, TheEndPlaysOutBeforeTheDeviceRests) {
  auto stream = Sequence(4000);
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  device_->queued = 4000;
  std::vector<float> all = PullOnceReady(8000);
  EXPECT_EQ(all.size(), 8000u);  // the whole stream, nothing after it
  ASSERT_TRUE(WaitFor([&] { return ends.load() == 1; }));
  std::this_thread::sleep_for(150ms);
  EXPECT_FALSE(device_->Called("suspend"));  // 4000 frames still to be heard
  EXPECT_FALSE(engine_.Resting());
  device_->queued = 0;
  ASSERT_TRUE(WaitFor([&] { return engine_.Resting(); }));
  EXPECT_TRUE(device_->Called("suspend"));
  stream->Stop();  // after the end: nothing of it is dropped
  EXPECT_FALSE(device_->Called("drop"));
}

TEST_F(DeviceRest, SeekAndStopDropWhatTheDeviceHoldsUnlessAnotherStreamPlays) {
  auto stream = Sequence(10 * 44100);
  ASSERT_TRUE(stream->Play());
  PullOnceReady(2000);
  ASSERT_TRUE(stream->Seek(5 * 44100));
  EXPECT_EQ(device_->Calls().back(), "drop");
  const std::vector<float> after = PullOnceReady(400);
  ASSERT_EQ(after.size(), 800u);
  EXPECT_EQ(after[300 * 2], SequenceValue(5 * 44100 + 300));  // past the 5 ms fade-in

  ASSERT_TRUE(stream->Pause());
  ASSERT_TRUE(WaitFor([&] { return engine_.Resting(); }));
  device_->ForgetCalls();
  stream->Stop();
  EXPECT_EQ(device_->Calls(), (std::vector<std::string>{"drop"}));

  auto other = Sequence(10 * 44100);
  ASSERT_TRUE(other->Play());
  ASSERT_TRUE(stream->Play());
  PullOnceReady(2000);
  device_->ForgetCalls();
  ASSERT_TRUE(stream->Seek(44100));
  stream->Stop();
  EXPECT_FALSE(device_->Called("drop"));  // the other stream's sound is kept
}

TEST(DiskDeviceRest, TheMixingThreadSleepsWhileNothingPlays) {
  testing::DiskDevice device("harkwell-rest");
  ASSERT_EQ(device.Start(), AudioError::Ok);
  CreatedStream created =
      device.Engine().CreateStream(std::make_shared<testing::ToneSource>(440.0, 44100, 2, 0.3f, 4410));
  ASSERT_TRUE(created.stream);
  ASSERT_TRUE(WaitFor([&] { return device.Engine().Resting(); }));
  ASSERT_EQ(testing::SleepsByThread().count("harkwell-mix"), 1u);
  EXPECT_LE(testing::SleepsDuring("harkwell-mix", 300ms), 1);
  std::atomic<int> ends{0};
  created.stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(created.stream->Play());
  ASSERT_TRUE(WaitFor([&] { return ends.load() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return device.Engine().Resting(); }));
  EXPECT_LE(testing::SleepsDuring("harkwell-mix", 300ms), 1);
  const auto sound = testing::FindSound(device.Captured());
  EXPECT_EQ(sound.end - sound.begin, 4410u);  // played whole after the rest
}

}  // namespace
}  // namespace harkwell::audio
