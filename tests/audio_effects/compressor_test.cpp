// The compressor on steady tones follows its static curve (threshold, ratio,
// makeup gain); attack acts fast and release slowly, not the other way round.
#include "audio/effects/compressor.h"

#include <gtest/gtest.h>

#include "audio/effects/effect_parameters.h"
#include "signal_helpers.h"

namespace harkwell::audio {
namespace {

constexpr int kRate = 44100;

// Output peak level of a steady 1 kHz tone at `inputDb` peak, after settling.
double SteadyOutputDb(Compressor& compressor, double inputDb) {
  const std::size_t frames = kRate * 3 / 2;
  std::vector<float> samples =
      test::Sine(1000.0, std::pow(10.0, inputDb / 20.0), frames, kRate, {1.0f, 1.0f});
  test::ProcessInBlocks(compressor, samples, 2);
  return test::PeakDb(test::Channel(samples, 0, 2), frames - kRate / 4, frames);
}

TEST(Compressor, SteadyTonesFollowTheStaticCurve) {
  struct Case {
    float thresholdDb, ratio, gainDb;
    double inputDb;
  };
  const Case cases[] = {
      {-20, 4, 0, -30},   // below the threshold: untouched
      {-20, 4, 0, -8},    // 12 dB over: 3 dB over afterwards
      {-20, 4, 6, -30},   // makeup gain alone
      {-30, 2, 0, -6},    // 24 dB over at 2:1
      {-40, 20, 5, -10},  // nearly limiting, plus makeup
      {-12, 1, 0, -3},    // ratio 1 never compresses
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.thresholdDb << " dB, " << c.ratio << ":1, input " << c.inputDb);
    const CompressorParameters parameters{c.gainDb, c.thresholdDb, c.ratio, 20.0f, 200.0f};
    Compressor compressor;
    compressor.SetParameters(parameters);
    ASSERT_TRUE(compressor.Prepare(kRate, 2));
    const double expected =
        c.inputDb + CompressorStaticGainDb(parameters, static_cast<float>(c.inputDb));
    EXPECT_NEAR(SteadyOutputDb(compressor, c.inputDb), expected, 0.5);
  }
}

TEST(Compressor, AttacksFastAndReleasesSlowly) {
  Compressor compressor;
  compressor.SetTableParameter(effect_parameter::kCompThreshold, -30.0f);
  compressor.SetTableParameter(effect_parameter::kCompRatio, 10.0f);
  compressor.SetTableParameter(effect_parameter::kCompAttack, 5.0f);
  compressor.SetTableParameter(effect_parameter::kCompRelease, 500.0f);
  ASSERT_TRUE(compressor.Prepare(kRate, 1));
  // Half a second loud (0 dB), then a quiet tone (-40 dB) for half a second.
  std::vector<float> samples = test::Sine(1000.0, 1.0, kRate, kRate, {1.0f});
  for (std::size_t i = kRate / 2; i < samples.size(); ++i) samples[i] *= 0.01f;
  const std::vector<float> input = samples;
  test::ProcessInBlocks(compressor, samples, 1);
  auto gainDbAt = [&](std::size_t from) {
    return test::PeakDb(samples, from, from + 44) - test::PeakDb(input, from, from + 44);
  };
  const double fullReductionDb = -30.0 * (1.0 - 1.0 / 10.0);  // 30 dB over at 10:1
  // 50 ms after the loud onset (ten attack times) the reduction is complete...
  EXPECT_NEAR(gainDbAt(kRate * 50 / 1000), fullReductionDb, 1.0);
  // ...while 100 ms after the drop (a fifth of the release) most of it remains.
  EXPECT_LT(gainDbAt(kRate / 2 + kRate / 10), fullReductionDb * 0.6);
}

}  // namespace
}  // namespace harkwell::audio
