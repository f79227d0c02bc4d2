// The nonlinear speed-up: level-driven choice of speed per block, and its
// effect through the Speedy processor on a speech-like signal with pauses.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audio/tempo/nonlinear_speedup.h"
#include "audio/tempo/speedy_processor.h"
#include "audio_tempo/memory_stream.h"
#include "audio_tempo/signal_analysis.h"

namespace harkwell::audio {
namespace {

constexpr int kRate = 44100;
// Mono blocks of this many frames are fed to SpeedFor, about 46 ms each at kRate.
constexpr std::size_t kBlock = 2048;

// The sine steps 0.07 radians per sample, so only the amplitude changes between blocks. Amplitude
// 0 gives exact digital silence.
std::vector<float> Block(float amplitude) {
  std::vector<float> block(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) {
    block[i] = amplitude * static_cast<float>(std::sin(0.07 * static_cast<double>(i)));
  }
  return block;
}

TEST(NonlinearSpeedup, SpeedFollowsTheLevelAgainstRecentSpeech) {
  NonlinearSpeedup speedup;
  speedup.Reset(kRate);
  // Twenty loud blocks establish the recent speech level that later blocks are judged against.
  for (int i = 0; i < 20; ++i) speedup.SpeedFor(Block(0.3f).data(), kBlock, 1, 1.5, 6.0);
  struct Case {
    float amplitude;
    double lowest;
    double highest;
    const char* what;
  };
  // Amplitudes relative to 0.3: -6 dB, -20 dB, -40 dB, digital silence.
  for (const Case& c : {Case{0.15f, 1.5, 1.5, "speech"}, Case{0.03f, 1.6, 2.9, "weak"},
                        Case{0.003f, 3.0, 3.0, "pause"}, Case{0.0f, 3.0, 3.0, "silence"}}) {
    // Each case probes a copy, so no case changes the state the next one is measured against.
    NonlinearSpeedup probe = speedup;
    const double speed = probe.SpeedFor(Block(c.amplitude).data(), kBlock, 1, 1.5, 6.0);
    EXPECT_GE(speed, c.lowest - 1e-9) << c.what;
    EXPECT_LE(speed, c.highest + 1e-9) << c.what;
  }
  NonlinearSpeedup capped = speedup;
  // A pause at base 1.5 is expected to give 3.0, twice the base. With base 5.0 that doubling would
  // give 10, so the expected 6.0 shows the last argument acting as the ceiling.
  EXPECT_DOUBLE_EQ(capped.SpeedFor(Block(0.0f).data(), kBlock, 1, 5.0, 6.0), 6.0);
}

TEST(NonlinearSpeedup, LongPausesStayWithinTheOverallAllowance) {
  NonlinearSpeedup speedup;
  speedup.Reset(kRate);
  for (int i = 0; i < 40; ++i) speedup.SpeedFor(Block(0.3f).data(), kBlock, 1, 1.0, 6.0);
  // 400 silent blocks come to about 18.6 s of pause. The recent speed is expected to stay within
  // 10% of kOverallAllowance while still rising above 1.05.
  for (int i = 0; i < 400; ++i) speedup.SpeedFor(Block(0.0f).data(), kBlock, 1, 1.0, 6.0);
  EXPECT_LE(speedup.RecentSpeed(), NonlinearSpeedup::kOverallAllowance * 1.1);
  EXPECT_GT(speedup.RecentSpeed(), 1.05);
}

// Syllable-like bursts (noise under a 4 Hz envelope) separated by pauses of
// faint noise, the shape of recorded speech.
std::vector<float> SpeechWithPauses(double speechSeconds, double pauseSeconds, int phrases) {
  // The fixed seed makes the input identical on every run, so the duration thresholds below are
  // reproducible.
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> samples;
  for (int phrase = 0; phrase < phrases; ++phrase) {
    const auto speechFrames = static_cast<std::size_t>(speechSeconds * kRate);
    for (std::size_t i = 0; i < speechFrames; ++i) {
      // The envelope swings between 0.2 and 1.0 four times a second, which gives syllable-like
      // loudness changes.
      const double envelope =
          0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 4.0 * static_cast<double>(i) / kRate);
      samples.push_back(static_cast<float>(0.15 * envelope) * noise(random));
    }
    const auto pauseFrames = static_cast<std::size_t>(pauseSeconds * kRate);
    // The pause noise sits at 0.0005, about 50 dB below the speech, so it is quiet but not silent.
    for (std::size_t i = 0; i < pauseFrames; ++i) samples.push_back(0.0005f * noise(random));
  }
  return samples;
}

// Seconds of output whose 10 ms level is above that of the pauses.
double LoudSeconds(const std::vector<float>& samples) {
  // The windows are 441 frames long. The 0.02 threshold lies between the pause RMS (about 0.0005)
  // and the speech RMS, and a trailing partial window is ignored.
  constexpr std::size_t kWindow = kRate / 100;
  std::size_t loud = 0;
  for (std::size_t start = 0; start + kWindow <= samples.size(); start += kWindow) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + kWindow; ++i) sum += samples[i] * samples[i];
    if (std::sqrt(sum / kWindow) > 0.02) loud += kWindow;
  }
  return static_cast<double>(loud) / kRate;
}

std::vector<float> RunSpeedy(bool nonlinear, const std::vector<float>& input, float tempo) {
  SpeedySettings settings;
  settings.nonlinearSpeedup = nonlinear;
  SpeedyProcessor processor(settings);
  processor.SetTempo(tempo);
  std::unique_ptr<DecodingStream> source =
      std::make_unique<testing::MemoryStream>(input, kRate, 1);
  EXPECT_TRUE(processor.Open(source));
  // Drain stops at 60 s of output, far beyond the 6 s input, so the stream ends on its own.
  return testing::Drain(processor, 1024, 60 * kRate);
}

TEST(SpeedyProcessor, NonlinearSpeedupShortensPausesAndKeepsSpeech) {
  // Five phrases of 0.8 s speech plus 0.4 s pause make 6 s. At tempo 50 the linear result is
  // expected to be about 4 s within 1%, and the nonlinear one under 92% of that but not far below
  // the overall allowance.
  const std::vector<float> input = SpeechWithPauses(0.8, 0.4, 5);
  const double inputSeconds = static_cast<double>(input.size()) / kRate;
  const std::vector<float> linear = RunSpeedy(false, input, 50.0f);
  const std::vector<float> nonlinear = RunSpeedy(true, input, 50.0f);
  const double linearSeconds = static_cast<double>(linear.size()) / kRate;
  const double nonlinearSeconds = static_cast<double>(nonlinear.size()) / kRate;

  EXPECT_NEAR(linearSeconds, inputSeconds / 1.5, inputSeconds / 1.5 * 0.01);
  EXPECT_LT(nonlinearSeconds, linearSeconds * 0.92) << "pauses are played faster";
  EXPECT_GT(nonlinearSeconds,
            inputSeconds / (1.5 * NonlinearSpeedup::kOverallAllowance) * 0.97)
      << "the overall speed stays close to the request";
  EXPECT_NEAR(LoudSeconds(nonlinear), LoudSeconds(linear), LoudSeconds(linear) * 0.06)
      << "speech keeps the requested speed";
}

}  // namespace
}  // namespace harkwell::audio
