// Peaking bands measured on steady sines: the parameter's gain at the centre,
// unity far from it; the equaliser's table rows drive preamp and bands.
#include <gtest/gtest.h>

#include "audio/effects/effect_parameters.h"
#include "audio/effects/peaking_eq.h"
#include "signal_helpers.h"

namespace harkwell::audio {
namespace {

// Steady-state gain in dB of `effect` for a sine, measured on the last half
// second of two seconds (the filter's transient has died by then).
double MeasuredGainDb(EffectProcessor& effect, int sampleRateHz, double frequencyHz) {
  const auto frames = static_cast<std::size_t>(2 * sampleRateHz);
  const std::vector<float> input =
      test::Sine(frequencyHz, 0.25, frames, sampleRateHz, {1.0f, 0.5f});
  std::vector<float> output = input;
  test::ProcessInBlocks(effect, output, 2);
  const std::size_t from = frames * 3 / 4;
  const double left = test::RmsDb(test::Channel(output, 0, 2), from, frames) -
                      test::RmsDb(test::Channel(input, 0, 2), from, frames);
  const double right = test::RmsDb(test::Channel(output, 1, 2), from, frames) -
                       test::RmsDb(test::Channel(input, 1, 2), from, frames);
  EXPECT_NEAR(left, right, 0.01) << "channels treated differently";
  return left;
}

TEST(PeakingEq, GainAtTheCentreAndUnityFarAway) {
  struct Case {
    int sampleRateHz;
    float centerHz, gainDb;
  };
  for (const Case c : {Case{44100, 50.0f, 12.0f}, Case{44100, 1000.0f, -15.0f},
                       Case{48000, 500.0f, 15.0f}, Case{96000, 12000.0f, -6.0f}}) {
    SCOPED_TRACE(testing::Message() << c.sampleRateHz << " Hz, centre " << c.centerHz);
    PeakingEq band;
    band.SetParameters({c.centerHz, 2.5f, 0.0f, c.gainDb});
    ASSERT_TRUE(band.Prepare(c.sampleRateHz, 2));
    EXPECT_NEAR(MeasuredGainDb(band, c.sampleRateHz, c.centerHz), c.gainDb, 0.5);
    // Five octaves away the band no longer acts.
    for (const double far : {c.centerHz / 32.0, c.centerHz * 32.0}) {
      if (far < 10.0 || far > 0.45 * c.sampleRateHz) continue;
      band.Reset();
      EXPECT_NEAR(MeasuredGainDb(band, c.sampleRateHz, far), 0.0, 0.25) << far << " Hz";
    }
  }
}

TEST(PeakingEq, CentreAboveTheStreamsNyquistStaysStable) {
  // The default 12 kHz treble band on a 22.05 kHz stream.
  PeakingEq band;
  band.SetParameters({12000.0f, 2.5f, 0.0f, 12.0f});
  ASSERT_TRUE(band.Prepare(22050, 2));
  const double gain = MeasuredGainDb(band, 22050, 0.45 * 22050);
  EXPECT_TRUE(std::isfinite(gain));
  EXPECT_NEAR(gain, 12.0, 0.5);
}

TEST(Equalizer, TableRowsDrivePreampAndBands) {
  using namespace effect_parameter;
  struct Step {
    int id;
    float value;
    double frequencyHz, expectedDb;
  };
  // Each row changes one value; the bands at 0 dB stay out of the way.
  const Step steps[] = {
      {kEqPreamp, -6.0f, 1000.0, -6.0}, {kEqMid, 20.0f, 1000.0, -6.0 + 15.0},  // clamped to 15 dB
      {kEqMid, 0.0f, 8000.0, -6.0},     {kEqTreble, -9.0f, 8000.0, -6.0 - 9.0},
      {kEqTreble, 0.0f, 100.0, -6.0},   {kEqBass, 7.0f, 100.0, -6.0 + 7.0},
  };
  Equalizer eq;
  eq.SetCenterFrequencies(100.0f, 1000.0f, 8000.0f);
  ASSERT_TRUE(eq.Prepare(44100, 2));
  EXPECT_FALSE(eq.SetTableParameter(kCompGain, 1.0f));
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "row " << step.id << " = " << step.value);
    EXPECT_TRUE(eq.SetTableParameter(step.id, step.value));
    eq.Reset();
    EXPECT_NEAR(MeasuredGainDb(eq, 44100, step.frequencyHz), step.expectedDb, 0.5);
  }
}

}  // namespace
}  // namespace harkwell::audio
