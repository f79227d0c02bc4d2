// Playback through SDL's disk driver, which writes exactly what the device
// callback produced into a file: tone, pause and resume, the frequency and
// volume attributes, DSP hooks and effects, the tap, syncs, stalls and seeks.
// These run in real time, so each plays only as long as its check needs.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "audio/output/gain_effect.h"
#include "audio/output/output_engine.h"
#include "audio/output/stream_tap.h"
#include "audio/output/user_stream.h"
#include "audio_output/disk_device.h"
#include "audio_output/test_signals.h"

namespace harkwell::audio {
namespace {

using namespace std::chrono_literals;
using testing::FindSound;
using testing::LeftChannel;
using testing::MeasureFrequency;
using testing::ReadStereoFile;
using testing::Rms;
using testing::SequenceSource;
using testing::SequenceValue;
using testing::ToneSource;

using testing::DiskDevice;
using testing::WaitFor;
using testing::WaitHeard;
constexpr OutputConfig kTestConfig = testing::kDiskTestConfig;

class DiskPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = device_.File();
    engine_ = &device_.Engine();
    ASSERT_EQ(device_.Start(), AudioError::Ok);
  }

  std::unique_ptr<OutputStream> Create(std::shared_ptr<AudioSource> source) {
    CreatedStream created = engine_->CreateStream(std::move(source));
    EXPECT_EQ(created.error, AudioError::Ok);
    return std::move(created.stream);
  }

  std::vector<float> Captured() { return device_.Captured(); }

  DiskDevice device_{"harkwell-playback"};
  std::filesystem::path file_;
  OutputEngine* engine_ = nullptr;
};

TEST_F(DiskPlayback, ToneArrivesWholeAsAToneAndTheEndSyncFiresOnce) {
  constexpr std::int64_t kFrames = 2 * 44100;
  auto stream = Create(std::make_shared<ToneSource>(1000.0, 44100, 2, 0.5f, kFrames));
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ends.load(), 1);
  EXPECT_EQ(stream->GetActivity(), Activity::Stopped);
  EXPECT_EQ(stream->PositionFrames(), kFrames);

  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  EXPECT_EQ(static_cast<std::int64_t>(sound.end - sound.begin), kFrames);  // nothing lost or added
  const std::vector<float> left = LeftChannel(out, sound.begin, sound.end);
  EXPECT_NEAR(MeasureFrequency(left, 44100), 1000.0, 0.5);
  EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0), 0.002);
}

TEST_F(DiskPlayback, AVolumeSetBeforePlayHoldsFromTheFirstFrame) {
  constexpr std::int64_t kFrames = 44100 / 2;
  auto stream = Create(std::make_shared<ToneSource>(1000.0, 44100, 2, 0.5f, kFrames));
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  stream->SetVolume(0.0f);  // muted before it starts: not a sample may sound
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  const std::vector<float> out = Captured();
  float loudest = 0.0f;
  for (float sample : out) loudest = std::max(loudest, std::abs(sample));
  EXPECT_EQ(loudest, 0.0f);
}

TEST_F(DiskPlayback, PauseStopsTheDataAndResumeContinuesWhereItPaused) {
  constexpr std::int64_t kFrames = 44100;
  auto stream = Create(std::make_shared<SequenceSource>(44100, kFrames));
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitHeard(*stream, 13230));
  ASSERT_TRUE(stream->Pause());
  EXPECT_EQ(stream->GetActivity(), Activity::Paused);
  std::this_thread::sleep_for(50ms);  // the device's last buffer goes out
  const std::int64_t pausedAt = stream->PositionFrames();
  EXPECT_GT(pausedAt, 0);
  EXPECT_LT(pausedAt, kFrames);
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(stream->PositionFrames(), pausedAt);
  EXPECT_FALSE(stream->Pause());  // not playing
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));

  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  std::vector<float> played;
  std::size_t longestGap = 0;
  std::size_t gap = 0;
  for (std::size_t f = sound.begin; f < sound.end; ++f) {
    if (out[f * 2] == 0.0f) {
      longestGap = std::max(longestGap, ++gap);
      continue;
    }
    gap = 0;
    played.push_back(out[f * 2]);
  }
  ASSERT_EQ(static_cast<std::int64_t>(played.size()), kFrames);
  for (std::int64_t f = 0; f < kFrames; ++f) {
    ASSERT_EQ(played[static_cast<std::size_t>(f)], SequenceValue(f)) << "frame " << f;
  }
  EXPECT_GT(longestGap, 44100u / 10);  // the pause is silence
}

TEST_F(DiskPlayback, HalfTheFrequencyPlaysAnOctaveLower) {
  auto stream = Create(std::make_shared<ToneSource>(1000.0, 44100, 1, 0.5f, std::nullopt));
  stream->SetFrequency(22050);
  EXPECT_EQ(stream->Frequency(), 22050.0);
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitHeard(*stream, 13230));
  const std::int64_t heard = stream->PositionFrames();
  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  const std::vector<float> left = LeftChannel(out, sound.begin + 2000, sound.end);
  EXPECT_NEAR(MeasureFrequency(left, 44100), 500.0, 0.5);
  // The mono source is on both speakers.
  EXPECT_EQ(out[(sound.begin + 3000) * 2], out[(sound.begin + 3000) * 2 + 1]);
  // Half speed: the position moved half as far as the device played.
  EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(sound.end - sound.begin) / 2.0, 1500.0);

  stream->SetFrequency(0);  // back to the source's own rate
  EXPECT_EQ(stream->Frequency(), 44100.0);
}

// A constant source makes any step in the level visible: the change must be a
// ramp, not a jump, and land on the new level.
TEST_F(DiskPlayback, LevelChangesAreRampedWithoutSteps) {
  struct Constant : AudioSource {
    StreamFormat Format() const override { return {44100, 2}; }
    std::size_t Read(float* out, std::size_t frames) override {
      std::fill(out, out + frames * 2, 0.5f);
      return frames;
    }
    bool Ended() const override { return false; }
  };
  const std::pair<const char*, std::function<void(OutputStream&, GainEffect&, float)>> ways[] = {
      {"volume attribute", [](OutputStream& s, GainEffect&, float level) { s.SetVolume(level); }},
      {"gain effect record", [](OutputStream&, GainEffect& g, float level) { g.SetParameters({level}); }},
  };
  for (const auto& [name, setLevel] : ways) {
    SCOPED_TRACE(name);
    auto stream = Create(std::make_shared<Constant>());
    auto gain = std::make_shared<GainEffect>();
    ASSERT_NE(stream->AddEffect(gain, 0), 0u);
    ASSERT_TRUE(stream->Play());
    // The gain effect acts on what is rendered, a buffer length ahead of what
    // is heard: each level is kept until the device has played well past it
    // (counted in frames heard, not in time, so a loaded machine does not matter).
    ASSERT_TRUE(WaitHeard(*stream, 8820));
    setLevel(*stream, *gain, 0.25f);  // 0.5 -> 0.125
    ASSERT_TRUE(WaitHeard(*stream, 22050));
    setLevel(*stream, *gain, 1.6f);  // amplified: 0.8
    ASSERT_TRUE(WaitHeard(*stream, 22050));
    stream.reset();
    const std::vector<float> out = Captured();
    const auto sound = FindSound(out);
    const std::vector<float> left = LeftChannel(out, sound.begin, sound.end);
    float largestStep = 0.0f;
    bool sawQuiet = false;
    for (std::size_t i = 1; i < left.size(); ++i) {
      largestStep = std::max(largestStep, std::abs(left[i] - left[i - 1]));
      sawQuiet = sawQuiet || std::abs(left[i] - 0.125f) < 1e-6f;
    }
    EXPECT_FLOAT_EQ(left.front(), 0.5f);
    EXPECT_TRUE(sawQuiet);
    EXPECT_NEAR(left.back(), 0.8f, 1e-6f);
    EXPECT_LT(largestStep, 0.002f);  // a 20 ms ramp moves 0.675 in steps of 0.0008
    std::filesystem::remove(file_);
    ASSERT_EQ(engine_->Start(OutputEngine::kDefaultDevice, kTestConfig), AudioError::Ok);
  }
}

// Hooks in priority order change what is played, and the tap receives exactly
// the blocks that reached the device.
TEST_F(DiskPlayback, HooksShapeTheOutputInPriorityOrderAndTheTapSeesIt) {
  constexpr std::int64_t kFrames = 44100 / 2;
  auto stream = Create(std::make_shared<ToneSource>(1000.0, 44100, 2, 0.5f, kFrames));
  auto each = [](std::function<float(float)> change) {
    return [change](float* block, std::size_t frames, const StreamFormat& format) {
      for (std::size_t i = 0; i < frames * static_cast<std::size_t>(format.channels); ++i) block[i] = change(block[i]);
    };
  };
  // Added in the wrong order on purpose: the offset (higher priority) runs first.
  ASSERT_NE(stream->AddDspHook(each([](float v) { return v * 0.5f; }), 0), 0u);
  ASSERT_NE(stream->AddDspHook(each([](float v) { return v + 0.25f; }), 10), 0u);
  auto tap = std::make_shared<StreamTap>(stream->Format(), 2.0);
  ASSERT_NE(stream->AddTap(tap), 0u);
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));

  std::vector<float> tapped(static_cast<std::size_t>(kFrames) * 2 + 64);
  tapped.resize(tap->Pull(tapped.data(), tapped.size() / 2) * 2);
  EXPECT_EQ(tap->DroppedFrames(), 0u);
  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  const std::vector<float> played(out.begin() + static_cast<std::ptrdiff_t>(sound.begin * 2),
                                  out.begin() + static_cast<std::ptrdiff_t>(sound.end * 2));
  EXPECT_EQ(played, tapped);

  std::vector<float> expected(static_cast<std::size_t>(kFrames) * 2);
  ToneSource(1000.0, 44100, 2, 0.5f, kFrames).Read(expected.data(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(played.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FLOAT_EQ(played[i], (expected[i] + 0.25f) * 0.5f) << i;
  }
}

// Hooks come and go under the mixing thread without a crash (ASan watches),
// and none runs once RemoveDspHook has returned.
TEST_F(DiskPlayback, HooksAddedAndRemovedWhilePlayingAreNeverCalledAfterRemoval) {
  auto stream = Create(std::make_shared<ToneSource>(440.0, 44100, 2, 0.3f, std::nullopt));
  ASSERT_TRUE(stream->Play());
  std::atomic<int> calls{0};
  std::atomic<int> lateCalls{0};
  const auto until = std::chrono::steady_clock::now() + 800ms;
  for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
    auto removed = std::make_shared<std::atomic<bool>>(false);
    auto buffer = std::make_shared<std::vector<float>>(64, 1.0f);  // state the hook owns
    const HookId id = stream->AddDspHook(
        [removed, buffer, &calls, &lateCalls](float* block, std::size_t frames, const StreamFormat&) {
          if (removed->load()) ++lateCalls;
          ++calls;
          block[0] *= (*buffer)[frames % buffer->size()];
        },
        round % 3);
    if (round % 4 == 0) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(stream->RemoveDspHook(id));
    removed->store(true);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_GT(calls.load(), 0);
  EXPECT_EQ(lateCalls.load(), 0);
  EXPECT_FALSE(stream->RemoveDspHook(12345));
}

TEST_F(DiskPlayback, RemovedEndSyncIsNotCalled) {
  auto stream = Create(std::make_shared<ToneSource>(1000.0, 44100, 2, 0.5f, 4410));
  std::atomic<int> kept{0};
  std::atomic<int> removed{0};
  stream->AddEndSync([&] { ++kept; });
  const SyncId id = stream->AddEndSync([&] { ++removed; });
  ASSERT_TRUE(stream->RemoveSync(id));
  EXPECT_FALSE(stream->RemoveSync(id));
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return kept.load() > 0; }));
  EXPECT_EQ(removed.load(), 0);
}

// A user stream with nothing to give yet is stalled, plays once data comes,
// and ends when it says so.
TEST_F(DiskPlayback, UserStreamStallsUntilDataArrivesAndEndsWhenMarked) {
  std::atomic<bool> flowing{false};
  std::int64_t delivered = 0;
  std::shared_ptr<UserStream> user;
  ToneSource tone(1000.0, 22050, 1, 0.5f, std::nullopt);
  user = std::make_shared<UserStream>(StreamFormat{22050, 1}, [&](float* out, std::size_t frames) -> std::size_t {
    if (!flowing.load()) return 0;
    const std::size_t give = std::min<std::size_t>(frames, static_cast<std::size_t>(11025 - delivered));
    tone.Read(out, give);
    delivered += static_cast<std::int64_t>(give);
    if (delivered >= 11025) user->MarkEnded();
    return give;
  });
  auto stream = Create(user);
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return stream->GetActivity() == Activity::Stalled; }));
  flowing = true;
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  EXPECT_EQ(stream->GetActivity(), Activity::Stopped);
  EXPECT_EQ(stream->PositionFrames(), 11025);
  EXPECT_FALSE(stream->Seek(0));  // not a decoding stream

  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  // 0.5 s at 22 050 Hz is 0.5 s at the device's 44 100 Hz too.
  EXPECT_NEAR(static_cast<double>(sound.end - sound.begin), 22050.0, 40.0);
  EXPECT_NEAR(MeasureFrequency(LeftChannel(out, sound.begin + 100, sound.end - 100), 44100), 1000.0, 1.0);
}

TEST_F(DiskPlayback, SeekWhilePlayingContinuesFromTheTarget) {
  constexpr std::int64_t kFrames = 3 * 44100;
  constexpr std::int64_t kTarget = 2 * 44100 + 1234;
  auto source = std::make_shared<SequenceSource>(44100, kFrames);
  auto stream = Create(source);
  EXPECT_EQ(stream->LengthFrames(), kFrames);
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitHeard(*stream, 8820));
  ASSERT_TRUE(stream->Seek(kTarget));
  EXPECT_EQ(stream->PositionFrames(), kTarget);
  EXPECT_FALSE(stream->Seek(kFrames + 1));
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  EXPECT_EQ(stream->PositionFrames(), kFrames);

  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  const std::vector<float> left = LeftChannel(out, sound.begin, sound.end);
  // The start plays in order up to the seek...
  std::size_t jump = 0;
  while (jump < left.size() && left[jump] == SequenceValue(static_cast<std::int64_t>(jump))) ++jump;
  EXPECT_GT(jump, 4410u);
  // ...then, after a short fade-in, the frames from the target to the end.
  std::vector<float> tail(left.end() - (kFrames - kTarget), left.end());
  for (std::size_t i = 300; i < tail.size(); ++i) {
    ASSERT_EQ(tail[i], SequenceValue(kTarget + static_cast<std::int64_t>(i))) << i;
  }
  EXPECT_EQ(ends.load(), 1);
}

TEST_F(DiskPlayback, StopKeepsTheHeardPositionAndRestartGoesBackToTheStart) {
  constexpr std::int64_t kFrames = 44100;
  auto stream = Create(std::make_shared<SequenceSource>(44100, kFrames));
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitHeard(*stream, 8820));
  stream->Stop();
  EXPECT_EQ(stream->GetActivity(), Activity::Stopped);
  const std::int64_t stoppedAt = stream->PositionFrames();
  EXPECT_GT(stoppedAt, 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(stream->PositionFrames(), stoppedAt);
  ASSERT_TRUE(stream->Play());  // continues from what was heard
  ASSERT_TRUE(WaitHeard(*stream, 4410));
  ASSERT_TRUE(stream->Play(/*restart=*/true));
  EXPECT_LT(stream->PositionFrames(), 4410);
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  EXPECT_EQ(ends.load(), 1);
  // Play after the end starts over.
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 1; }));

  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  const std::vector<float> left = LeftChannel(out, sound.begin, sound.end);
  // The part heard before the stop is followed, after the silence, by the
  // frames from the stop position on (past a short fade-in).
  std::size_t firstRun = 0;
  while (left[firstRun] == SequenceValue(static_cast<std::int64_t>(firstRun))) ++firstRun;
  EXPECT_EQ(static_cast<std::int64_t>(firstRun), stoppedAt);
  std::size_t resumed = firstRun;
  while (left[resumed] == 0.0f) ++resumed;
  for (std::size_t i = 300; i < 2000; ++i) {
    ASSERT_EQ(left[resumed + i], SequenceValue(stoppedAt + static_cast<std::int64_t>(i))) << i;
  }
}

// A 48 kHz 5.1 source reaches the stereo 44.1 kHz device converted and
// down-mixed: same pitch, centre-heavy signal equal on both sides.
TEST_F(DiskPlayback, SurroundSourceAtAnotherRateIsDownmixedAndConverted) {
  auto stream = Create(std::make_shared<ToneSource>(1000.0, 48000, 6, 0.5f, 24000));
  std::atomic<int> ends{0};
  stream->AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream->Play());
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  EXPECT_EQ(stream->PositionFrames(), 24000);
  const std::vector<float> out = Captured();
  const auto sound = FindSound(out);
  EXPECT_NEAR(static_cast<double>(sound.end - sound.begin), 22050.0, 80.0);  // 0.5 s
  const std::vector<float> left = LeftChannel(out, sound.begin + 200, sound.end - 200);
  EXPECT_NEAR(MeasureFrequency(left, 44100), 1000.0, 1.0);
  for (std::size_t f = sound.begin + 200; f < sound.end - 200; f += 997) ASSERT_FLOAT_EQ(out[f * 2], out[f * 2 + 1]);
  EXPECT_LT(*std::max_element(left.begin(), left.end()), 0.505f);  // scaled so it cannot clip
  EXPECT_GT(Rms(left), 0.2);
}

TEST(OutputEngineErrors, FailuresAreErrorCodes) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  OutputEngine engine;
  auto tone = std::make_shared<ToneSource>(440.0, 44100, 2, 0.5f, 100);
  EXPECT_EQ(engine.CreateStream(tone).error, AudioError::Init);  // not started
  EXPECT_EQ(engine.Start(0), AudioError::Device);
  EXPECT_EQ(engine.Start(99), AudioError::Device);
  EXPECT_FALSE(engine.IsStarted());
  ASSERT_EQ(engine.Start(OutputEngine::kDefaultDevice), AudioError::Ok);
  const std::vector<OutputDevice> devices = engine.Devices();
  ASSERT_EQ(devices.size(), 1u);  // the disk driver has one, the default
  EXPECT_TRUE(devices[0].isDefault);
  EXPECT_TRUE(devices[0].enabled);
  EXPECT_EQ(engine.Start(1), AudioError::Ok);
  EXPECT_EQ(engine.DeviceNumber(), 1);

  EXPECT_EQ(engine.CreateStream(nullptr).error, AudioError::Handle);
  for (const StreamFormat bad : {StreamFormat{44100, 0}, StreamFormat{0, 2}, StreamFormat{44100, 65},
                                 StreamFormat{900000, 2}}) {
    auto source = std::make_shared<UserStream>(bad, [](float*, std::size_t) { return std::size_t{0}; });
    EXPECT_EQ(engine.CreateStream(source).error, AudioError::Format);
  }
  // Settings out of range are brought into it.
  ASSERT_EQ(engine.Start(OutputEngine::kDefaultDevice, OutputConfig{1, 100000}), AudioError::Ok);
  EXPECT_EQ(engine.Config().bufferMs, 100);
  EXPECT_EQ(engine.Config().updatePeriodMs, 500);
}

TEST(OutputEngineErrors, MissingDriverIsReportedNotFatal) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  OutputEngine engine;
  EXPECT_EQ(engine.Start(OutputEngine::kDefaultDevice), AudioError::Driver);
  EXPECT_TRUE(engine.Devices().empty());
  EXPECT_FALSE(engine.IsStarted());
}

}  // namespace
}  // namespace harkwell::audio
