// The stretcher on its own: exact reconstruction at unchanged speed for every
// configuration, and the tonality limit's frequency map; through its tempo
// processor, attacks of a gated tone stay where they belong, sharp, without
// pre-echo, at the right pitch and length.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/tempo/phase_vocoder_stretcher.h"
#include "audio/tempo/signalsmith_processor.h"
#include "audio_tempo/memory_stream.h"
#include "audio_tempo/signal_analysis.h"
#include "audio_tempo/stretch_quality.h"

namespace harkwell::audio {
namespace {

constexpr int kRate = 44100;

// Runs a mono signal through in calls of `chunk` frames, m == n.
std::vector<float> RunUnchanged(PhaseVocoderStretcher& stretcher, const std::vector<float>& input,
                                int chunk) {
  std::vector<float> output(input.size());
  for (std::size_t done = 0; done < input.size(); done += static_cast<std::size_t>(chunk)) {
    const int count = static_cast<int>(std::min<std::size_t>(chunk, input.size() - done));
    const float* in[] = {input.data() + done};
    float* out[] = {output.data() + done};
    stretcher.Process(in, count, out, count);
  }
  return output;
}

TEST(PhaseVocoderStretcher, UnchangedSpeedReproducesTheInputAfterItsLatency) {
  struct Case {
    int block;
    int interval;
    bool split;
    int chunk;
  };
  // Whole-number and fractional block/interval ratios, split and not.
  for (const Case& c : {Case{5292, 1323, false, 1024}, Case{4410, 1764, true, 1024},
                        Case{4410, 1764, false, 333}, Case{2048, 512, true, 4096},
                        Case{2048, 512, false, 4096}}) {
    PhaseVocoderStretcher stretcher;
    stretcher.Configure(1, c.block, c.interval, c.split);
    stretcher.SetTransposeSemitones(0.0, 0.0);
    // Two partials, so the peaks and their regions matter.
    std::vector<float> input = testing::Sine(523.0, 2.0, kRate, 1, 0.4f);
    const std::vector<float> second = testing::Sine(1375.0, 2.0, kRate, 1, 0.2f);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] += second[i];
    const std::vector<float> output = RunUnchanged(stretcher, input, c.chunk);
    const auto latency =
        static_cast<std::size_t>(stretcher.InputLatency() + stretcher.OutputLatency());
    double error = 0.0;
    double energy = 0.0;
    // After the onset has settled: half a second in.
    for (std::size_t i = latency + kRate / 2; i < output.size(); ++i) {
      const double difference = output[i] - input[i - latency];
      error += difference * difference;
      energy += static_cast<double>(input[i - latency]) * input[i - latency];
    }
    EXPECT_LT(10.0 * std::log10(error / energy), -30.0)
        << c.block << "/" << c.interval << (c.split ? " split" : "");
  }
}

TEST(PhaseVocoderStretcher, TonalityLimitScalesBelowAndShiftsAbove) {
  struct Case {
    double toneHz;
    double limitHz;
    double expectedHz;
  };
  // +12 semitones: below the limit a tone doubles; above it, it moves by the
  // limit's own offset (limit x 2 - limit).
  for (const Case& c : {Case{500.0, 0.0, 1000.0}, Case{500.0, 1000.0, 1000.0},
                        Case{3000.0, 1000.0, 4000.0}, Case{3000.0, 0.0, 6000.0}}) {
    PhaseVocoderStretcher stretcher;
    stretcher.Configure(1, 5292, 1323, false);
    stretcher.SetTransposeSemitones(12.0, c.limitHz / kRate);
    const std::vector<float> input = testing::Sine(c.toneHz, 2.0, kRate, 1);
    const std::vector<float> output = RunUnchanged(stretcher, input, 1024);
    const double measured =
        testing::MeasureFrequency(output, 1, 0, kRate, output.size() / 3, output.size());
    EXPECT_LT(std::abs(testing::Cents(measured, c.expectedHz)), 5.0)
        << c.toneHz << " Hz, limit " << c.limitHz;
  }
}

// Speeding up (and slowing down) a gated 1 kHz tone: before each attack the
// output stays as silent as the input was, the attack comes at its time at
// that speed, the tone keeps its pitch and the whole its length.
TEST(SignalsmithProcessor, AttacksComeOnTimeWithoutPreEcho) {
  const testing::GatedTone tone = testing::MakeGatedTone(4.0);
  const auto inputFrames = static_cast<double>(tone.stereo.size() / 2);
  for (const int preset : {0, 1}) {
    for (const float tempo : {50.0f, -33.0f}) {
      SignalsmithProcessor processor{SignalsmithSettings{preset, 0}};
      processor.SetTempo(tempo);
      std::unique_ptr<DecodingStream> source = std::make_unique<testing::MemoryStream>(tone.stereo, kRate, 2);
      ASSERT_TRUE(processor.Open(source));
      const std::vector<float> output = testing::Drain(processor, 1024, 20 * kRate);
      const double speed = (tempo + 100.0) / 100.0;
      SCOPED_TRACE(::testing::Message() << "preset " << preset << ", tempo " << tempo);
      EXPECT_LT(testing::PreEchoDb(output, tone, speed), -60.0);
      const std::vector<std::int64_t> attacks = testing::AttackFrames(output, tone, speed);
      for (std::size_t i = 1; i < attacks.size(); ++i) {
        const double expected = static_cast<double>(tone.onsets[i]) / speed;
        EXPECT_NEAR(static_cast<double>(attacks[i]), expected, 0.002 * kRate) << "onset " << i;
        const auto from = static_cast<std::size_t>(attacks[i]) + kRate / 100;
        const double hz = testing::MeasureFrequency(output, 2, 0, kRate, from, from + kRate / 20);
        EXPECT_LT(std::abs(testing::Cents(hz, 1000.0)), 2.0) << "onset " << i;
      }
      EXPECT_NEAR(static_cast<double>(output.size() / 2), inputFrames / speed, 2.0);
    }
  }
}

}  // namespace
}  // namespace harkwell::audio
