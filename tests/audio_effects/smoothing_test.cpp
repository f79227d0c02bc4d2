// A parameter changed while a steady tone plays must glide: the output may not
// jump by more than the tone's own largest sample-to-sample step, before or
// after the change.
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
#include "audio/effects/volume_stage.h"
#include "signal_helpers.h"

namespace harkwell::audio {
namespace {

// One sample rate for all the changes, so the windows below are counted in frames of this rate.
constexpr int kRate = 44100;

// One parameter switched from `from` to `to` at the one-second mark, with a factory for the effect
// it belongs to.
struct Change {
  const char* name;
  std::function<std::unique_ptr<EffectProcessor>()> make;
  int id;
  float from, to;
};

// A plain function that fits the std::function factory in Change.
template <typename T>
std::unique_ptr<EffectProcessor> Make() {
  return std::make_unique<T>();
}

TEST(ParameterChanges, GlideWithoutJumps) {
  using namespace effect_parameter;
  // The changes run both ways and reach the ends of their ranges; for example, the DX8 time drops
  // from 3000 ms to 1 ms.
  const Change changes[] = {
      {"volume", Make<VolumeStage>, kVolume, 1.0f, 4.0f},
      {"volume down", Make<VolumeStage>, kVolume, 2.0f, 0.0f},
      {"stereo width", Make<StereoWidth>, kStereoWidth, 0.0f, 200.0f},
      {"eq bass", Make<Equalizer>, kEqBass, -15.0f, 15.0f},
      {"eq preamp", Make<Equalizer>, kEqPreamp, 0.0f, -15.0f},
      {"compressor gain", Make<Compressor>, kCompGain, -20.0f, 20.0f},
      {"compressor threshold", Make<Compressor>, kCompThreshold, 0.0f, -60.0f},
      {"echo mix", Make<Echo>, kEchoMix, 0.0f, 100.0f},
      {"echo delay", Make<Echo>, kEchoDelay, 300.0f, 1000.0f},
      {"freeverb mix", Make<Freeverb>, kReverbMix, 0.0f, 100.0f},
      {"dx8 mix", Make<Dx8Reverb>, kDx8ReverbMix, -96.0f, 0.0f},
      {"dx8 time", Make<Dx8Reverb>, kDx8ReverbTime, 3000.0f, 1.0f},
      {"i3dl2 room", Make<I3dl2Reverb>, kI3dl2Room, -10000.0f, 0.0f},
      {"i3dl2 density", Make<I3dl2Reverb>, kI3dl2Density, 100.0f, 0.0f},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    auto effect = change.make();
    // `from` is applied before Prepare and has to be accepted.
    ASSERT_TRUE(effect->SetTableParameter(change.id, change.from));
    ASSERT_TRUE(effect->Prepare(kRate, 2));
    // A 60 Hz tone, the right side weaker so that the side signal is not zero.
    const std::size_t before = kRate, total = kRate * 5 / 2;
    // On the left, the steepest step of a 0.5 amplitude 60 Hz sine is 0.5·2π·60/44100 ≈ 0.00427
    // per sample; on the right it is 0.3 times that.
    const std::vector<float> input = test::Sine(60.0, 0.5, total, kRate, {1.0f, -0.3f});
    std::vector<float> output = input;
    // The head holds the first second (44100 frames) and the tail the remaining 1.5 s. They are
    // processed apart so that the change lands exactly at frame 44100.
    std::vector<float> head(output.begin(), output.begin() + 2 * before);
    std::vector<float> tail(output.begin() + 2 * before, output.end());
    test::ProcessInBlocks(*effect, head, 2);
    ASSERT_TRUE(effect->SetTableParameter(change.id, change.to));
    test::ProcessInBlocks(*effect, tail, 2);
    std::copy(head.begin(), head.end(), output.begin());
    std::copy(tail.begin(), tail.end(), output.begin() + 2 * before);
    for (int channel = 0; channel < 2; ++channel) {
      const std::vector<float> signal = test::Channel(output, channel, 2);
      // The allowed step is the larger of two steady quarter seconds, one before the change and
      // one at the very end. A change that raises the level therefore also raises the limit.
      const float ownStep = std::max(test::MaxStep(signal, before - kRate / 4, before),
                                     test::MaxStep(signal, total - kRate / 4, total));
      // The window starts one frame before the change and runs 0.3 s (13230 frames) past it, where
      // a glide has to stay within 1.25 times the steady step plus 1e-4.
      const float transitionStep = test::MaxStep(signal, before - 1, before + kRate * 3 / 10);
      EXPECT_LE(transitionStep, 1.25f * ownStep + 1e-4f) << "channel " << channel;
    }
  }
}

}  // namespace
}  // namespace harkwell::audio
