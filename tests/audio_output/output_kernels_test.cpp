// The output layer's pieces without a device: the resampler (exactness,
// pitch, anti-aliasing, level, end), the channel down-mix, the hook order and
// the parameter record's consistency between threads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "audio/output/channel_mapper.h"
#include "audio/output/device_worker.h"
#include "audio/output/dsp_hooks.h"
#include "audio/output/frame_ring.h"
#include "audio/output/parameter_record.h"
#include "audio/output/resampler.h"
#include "audio_output/test_signals.h"

namespace harkwell::audio {
namespace {

using testing::LeftChannel;
using testing::MeasureFrequency;
using testing::Rms;
using testing::ToneSource;

// Runs `source` through a resampler at `ratio` in device-sized calls, the way
// the device callback does, and returns the stereo output.
std::vector<float> Resample(AudioSource& source, double ratio, std::size_t outputFrames) {
  FrameRing ring(1 << 16);
  Resampler resampler;
  resampler.Prepare(512);
  std::vector<float> pulled(4096 * 2);
  std::vector<float> out(outputFrames * 2);
  std::size_t produced = 0;
  bool ended = false;
  while (produced < outputFrames) {
    while (!ended && ring.FilledFrames() < 8192) {
      const std::size_t got = source.Read(pulled.data(), 4096);
      ring.Write(pulled.data(), got);
      ended = got < 4096;
    }
    const std::size_t want = std::min<std::size_t>(512, outputFrames - produced);
    const std::size_t got = resampler.Process(out.data() + produced * 2, want, ratio, ring, ended);
    produced += got;
    if (got < want && resampler.Drained(ended)) break;
  }
  out.resize(produced * 2);
  return out;
}

TEST(Resampler, RatioOneIsAnExactCopy) {
  ToneSource tone(1000.0, 44100, 2, 0.5f, 44100);
  ToneSource reference(1000.0, 44100, 2, 0.5f, 44100);
  const std::vector<float> out = Resample(tone, 1.0, 50000);
  std::vector<float> expected(44100 * 2);
  reference.Read(expected.data(), 44100);
  // Ends exactly after the source's last frame, with nothing added or lost.
  EXPECT_EQ(out, expected);
}

TEST(Resampler, KeepsPitchLevelAndFiltersWhatWouldAlias) {
  struct Case {
    int sourceRate;
    double toneHz;
    double ratio;  // source frames per device frame
    double expectedHz;
    double expectedRms;
  };
  const Case cases[] = {
      {44100, 1000.0, 0.5, 500.0, 0.5 / std::sqrt(2.0)},            // half speed: an octave down
      {48000, 1000.0, 48000.0 / 44100.0, 1000.0, 0.5 / std::sqrt(2.0)},  // rate conversion
      {22050, 5000.0, 22050.0 / 44100.0, 5000.0, 0.5 / std::sqrt(2.0)},
      {44100, 3000.0, 2.0, 6000.0, 0.5 / std::sqrt(2.0)},           // double speed, below Nyquist
      {96000, 30000.0, 96000.0 / 44100.0, 0.0, 0.0},                // above the device's Nyquist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sourceRate);
    SCOPED_TRACE(c.ratio);
    ToneSource tone(c.toneHz, c.sourceRate, 2, 0.5f, std::nullopt);
    const std::vector<float> out = Resample(tone, c.ratio, 44100);
    const std::vector<float> steady = LeftChannel(out, 4410, 44100);
    if (c.expectedHz > 0.0) {
      EXPECT_NEAR(MeasureFrequency(steady, 44100), c.expectedHz, c.expectedHz * 0.001);
      EXPECT_NEAR(Rms(steady), c.expectedRms, 0.005);
    } else {
      // A 30 kHz tone cannot be played at 44.1 kHz; it must not fold back
      // as a 14.1 kHz one. -70 dB below the input.
      EXPECT_LT(Rms(steady), 0.5 / std::sqrt(2.0) * 3e-4);
    }
  }
}

// A constant level must stay constant whatever the phase: no ripple from the
// fractional position.
TEST(Resampler, ConstantLevelHasNoRipple) {
  struct Constant : AudioSource {
    StreamFormat Format() const override { return {44100, 2}; }
    std::size_t Read(float* out, std::size_t frames) override {
      std::fill(out, out + frames * 2, 0.5f);
      return frames;
    }
    bool Ended() const override { return false; }
  } constant;
  const std::vector<float> out = Resample(constant, 0.7071, 20000);
  for (std::size_t i = 200 * 2; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.5f, 1e-4f) << i;
}

TEST(ChannelMapper, MonoOnBothSpeakersAndSurroundDownmixedWithoutClipping) {
  ChannelMapper mono;
  mono.Prepare(1);
  const float monoIn[] = {0.25f, -0.5f};
  float monoOut[4];
  mono.Map(monoIn, 2, monoOut);
  EXPECT_EQ(std::vector<float>(monoOut, monoOut + 4), (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f}));

  ChannelMapper surround;
  surround.Prepare(6);  // L R C LFE BL BR
  EXPECT_FLOAT_EQ(surround.LeftWeight(2), surround.RightWeight(2));  // centre in the middle
  EXPECT_GT(surround.LeftWeight(2), 0.0f);
  EXPECT_EQ(surround.LeftWeight(3) + surround.RightWeight(3), 0.0f);  // no LFE
  EXPECT_EQ(surround.RightWeight(4), 0.0f);                          // back left stays left
  EXPECT_EQ(surround.LeftWeight(1), 0.0f);
  const float fullScale[6] = {1, 1, 1, 1, 1, 1};
  float out[2];
  surround.Map(fullScale, 1, out);
  EXPECT_LE(out[0], 1.0f + 1e-6f);
  EXPECT_LE(out[1], 1.0f + 1e-6f);

  ChannelMapper unusual;  // no standard layout: alternate sides
  unusual.Prepare(10);
  EXPECT_GT(unusual.LeftWeight(4), 0.0f);
  EXPECT_EQ(unusual.RightWeight(4), 0.0f);
  EXPECT_GT(unusual.RightWeight(9), 0.0f);
}

TEST(DspHookList, HigherPriorityFirstAndEqualPrioritiesInOrderAdded) {
  DspHookList list;
  const std::pair<HookId, int> added[] = {{1, 0}, {2, 10}, {3, 0}, {4, kEncoderTapPriority}, {5, -5}, {6, 10}};
  for (const auto& [id, priority] : added) list = WithHook(list, DspHook{id, priority, nullptr});
  std::vector<HookId> order;
  for (const DspHook& hook : list) order.push_back(hook.id);
  EXPECT_EQ(order, (std::vector<HookId>{2, 6, 1, 3, 5, 4}));
}

// The reader must only ever see whole records, however the writer races it.
TEST(ParameterRecord, ReaderNeverSeesAHalfWrittenRecord) {
  struct Record {
    float a = 0.0f;
    float b = 0.0f;
    std::int64_t c = 0;
  };
  ParameterRecord<Record> record;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 200000; ++i) record.Set(Record{static_cast<float>(i), 2.0f * static_cast<float>(i), 3 * i});
    done = true;
  });
  int torn = 0;
  std::int64_t last = 0;
  bool wentBack = false;
  while (!done.load()) {
    const Record& seen = record.Latest();
    if (seen.b != 2.0f * seen.a || seen.c != static_cast<std::int64_t>(3 * seen.a)) ++torn;
    if (seen.c < last) wentBack = true;
    last = seen.c;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_FALSE(wentBack);
  EXPECT_EQ(record.Latest().c, 600000);
  EXPECT_EQ(record.Get().c, 600000);
}

// A driver call that hangs costs the caller the time-out, not the hang; the
// call still finishes later, and tasks keep their order.
TEST(DeviceWorker, WaitsBoundedAndKeepsOrder) {
  using namespace std::chrono_literals;
  auto order = std::make_shared<std::vector<int>>();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  DeviceWorker worker;
  // The task is held until after Run returns: Run can only return by giving up.
  EXPECT_FALSE(worker.Run([order, released] { released.wait(); order->push_back(1); }, 50ms));
  release.set_value();
  EXPECT_TRUE(worker.Run([order] { order->push_back(2); }, 5s));
  EXPECT_EQ(*order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(worker.Run([] { throw std::runtime_error("driver failure"); }, 5s));  // reported, not fatal
}

}  // namespace
}  // namespace harkwell::audio
