// Stereo width and the volume stage against their formulas; formats that an
// effect cannot take pass unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "audio/effects/compressor.h"
#include "audio/effects/dx8_reverb.h"
#include "audio/effects/echo.h"
#include "audio/effects/effect_parameters.h"
#include "audio/effects/freeverb.h"
#include "audio/effects/i3dl2_reverb.h"
#include "audio/effects/peaking_eq.h"
#include "audio/effects/stereo_width.h"
#include "audio/effects/volume_effect.h"
#include "audio/effects/volume_stage.h"
#include "signal_helpers.h"

namespace harkwell::audio {
namespace {

using test::Noise;
using test::ProcessInBlocks;

// Output is mid ± side × width. For example, at 200% with L = 0.4 and R = 0, mid and side are both
// 0.2, giving L = 0.6 and R = −0.2.
TEST(StereoWidth, FollowsTheMidSideFormula) {
  for (const float widthPercent : {0.0f, 50.0f, 100.0f, 200.0f}) {
    SCOPED_TRACE(widthPercent);
    StereoWidth effect;
    effect.SetWidthPercent(widthPercent);
    ASSERT_TRUE(effect.Prepare(44100, 2));
    const std::vector<float> input = Noise(4096, 2, 0.5f);
    std::vector<float> output = input;
    ProcessInBlocks(effect, output, 2);
    const float w = widthPercent / 100.0f;
    for (std::size_t i = 0; i < input.size(); i += 2) {
      const float mid = (input[i] + input[i + 1]) / 2.0f;
      const float side = (input[i] - input[i + 1]) / 2.0f;
      ASSERT_NEAR(output[i], mid + side * w, 1e-6f);
      ASSERT_NEAR(output[i + 1], mid - side * w, 1e-6f);
    }
    // At 0% the side signal is dropped, so both channels carry the mid exactly.
    if (widthPercent == 0.0f) {
      EXPECT_EQ(test::Channel(output, 0, 2), test::Channel(output, 1, 2));
    }
  }
}

// A width of 0, which would merge a stereo pair, must leave mono and six-channel streams bit for
// bit unchanged.
TEST(StereoWidth, MonoAndMultichannelStreamsPassUnchanged) {
  for (const int channels : {1, 6}) {
    StereoWidth effect;
    effect.SetWidthPercent(0.0f);
    ASSERT_TRUE(effect.Prepare(48000, channels));
    const std::vector<float> input = Noise(1000, channels, 0.8f);
    std::vector<float> output = input;
    ProcessInBlocks(effect, output, channels);
    EXPECT_EQ(output, input) << channels << " channels";
  }
}

// The gain is volume squared (0.5 gives 0.25, 2 gives 4), and mute gives 0 whatever the volume.
// Values set before Prepare must apply from the first sample, with no ramp.
TEST(VolumeStage, AppliesTheSquaredVolumeOrSilenceWhenMuted) {
  struct Case {
    float volume;
    bool muted;
    float gain;
  };
  for (const Case c : {Case{1.0f, false, 1.0f}, Case{0.5f, false, 0.25f}, Case{2.0f, false, 4.0f},
                       Case{0.8f, true, 0.0f}}) {
    SCOPED_TRACE(c.volume);
    VolumeStage stage;
    stage.SetVolume(c.volume);
    stage.SetMuted(c.muted);
    ASSERT_TRUE(stage.Prepare(44100, 2));
    const std::vector<float> input = Noise(2048, 2, 0.9f);
    std::vector<float> output = input;
    ProcessInBlocks(stage, output, 2);
    // FLOAT_EQ allows only a few ULPs, so any ramp from the default would fail here.
    for (std::size_t i = 0; i < input.size(); ++i) ASSERT_FLOAT_EQ(output[i], input[i] * c.gain);
  }
}

// A table value of 9 is clamped to 4, and an id the stage does not own is refused with false.
TEST(VolumeStage, TableValueIsClampedAndRampedIn) {
  VolumeStage stage;
  ASSERT_TRUE(stage.Prepare(44100, 1));
  EXPECT_TRUE(stage.SetTableParameter(effect_parameter::kVolume, 9.0f));
  EXPECT_FLOAT_EQ(stage.Volume(), 4.0f);
  EXPECT_FALSE(stage.SetTableParameter(effect_parameter::kEqBass, 1.0f));
  std::vector<float> ones(44100, 1.0f);
  ProcessInBlocks(stage, ones, 1);
  // After Prepare the gain starts at 1, so the second sample sits just above 1 on the ramp.
  EXPECT_GT(ones[1], 1.0f);
  EXPECT_LT(ones[1], 2.0f);  // still on the way up, not a jump to 16
  // By the end of one second the ramp has reached 4 squared.
  EXPECT_FLOAT_EQ(ones.back(), 16.0f);
}

using Factory = std::function<std::unique_ptr<EffectProcessor>()>;

// A factory for each effect; the equalizer, width and volume get settings that would audibly
// change a signal, so passing it unchanged really means it was not processed.
std::vector<std::pair<const char*, Factory>> AllEffects() {
  return {
      {"freeverb", [] { return std::make_unique<Freeverb>(); }},
      {"dx8", [] { return std::make_unique<Dx8Reverb>(); }},
      {"i3dl2", [] { return std::make_unique<I3dl2Reverb>(); }},
      {"echo", [] { return std::make_unique<Echo>(); }},
      {"equalizer",
       [] {
         auto eq = std::make_unique<Equalizer>();
         eq->SetTableParameter(effect_parameter::kEqMid, 9.0f);
         return eq;
       }},
      {"compressor", [] { return std::make_unique<Compressor>(); }},
      {"width",
       [] {
         auto width = std::make_unique<StereoWidth>();
         width->SetWidthPercent(0.0f);
         return width;
       }},
      {"volume",
       [] {
         auto volume = std::make_unique<VolumeStage>();
         volume->SetVolume(0.5f);
         return volume;
       }},
  };
}

TEST(EffectFormats, UnpreparedOrMismatchedBlocksPassUnchanged) {
  for (const auto& [name, make] : AllEffects()) {
    SCOPED_TRACE(name);
    const std::vector<float> input = Noise(600, 2, 0.5f);
    std::vector<float> block = input;
    auto effect = make();
    ProcessInBlocks(*effect, block, 2);  // not prepared yet
    EXPECT_EQ(block, input);
    // A zero rate, zero channels or more than kMaxEffectChannels must all be refused, and the
    // effect must stay unprepared afterwards.
    EXPECT_FALSE(effect->Prepare(0, 2));
    EXPECT_FALSE(effect->Prepare(44100, 0));
    EXPECT_FALSE(effect->Prepare(44100, kMaxEffectChannels + 1));
    ProcessInBlocks(*effect, block, 2);
    EXPECT_EQ(block, input);
    ASSERT_TRUE(effect->Prepare(44100, 1));
    ProcessInBlocks(*effect, block, 2);  // prepared for mono, handed stereo
    EXPECT_EQ(block, input);
    // A null buffer must return without touching memory.
    effect->Process(nullptr, 512, 1);
  }
}

// After an impulse, a long silence must end in exact zeros or normal numbers:
// a decaying tail that lingers in denormals costs many times the CPU time.
TEST(EffectFormats, DecayingTailsNeverProduceDenormals) {
  for (const auto& [name, make] : AllEffects()) {
    SCOPED_TRACE(name);
    auto effect = make();
    // Every effect receives every short-decay parameter; ids it does not own are expected to be
    // refused, and the return values are not checked.
    effect->SetTableParameter(effect_parameter::kReverbRoom, 0.0f);
    effect->SetTableParameter(effect_parameter::kDx8ReverbTime, 100.0f);
    effect->SetTableParameter(effect_parameter::kI3dl2Decay, 0.1f);
    effect->SetTableParameter(effect_parameter::kEchoDelay, 10.0f);
    ASSERT_TRUE(effect->Prepare(44100, 2));
    // A faint impulse reaches the denormal range (below 1.2e-38) sooner.
    std::vector<float> samples = test::Impulse(44100 * 2, 2);
    // The impulse replaces the unit sample in left frame 0.
    samples[0] = 1e-30f;
    ProcessInBlocks(*effect, samples, 2);
    // FLT_MIN is the smallest normal float, about 1.18e-38; anything nonzero below it is denormal.
    for (const float sample : samples)
      ASSERT_TRUE(sample == 0.0f || std::fabs(sample) >= std::numeric_limits<float>::min());
  }
}

}  // namespace
}  // namespace harkwell::audio
