// Centre cancel: the mid blend of negative amounts, the spectral removal of
// a centred signal with its 4096-frame delay, and what passes untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/effects/center_cancel.h"

namespace harkwell::audio {
namespace {

// The output lags the input by one analysis frame.
constexpr std::size_t kDelay = CenterCancel::kFrameSize;

// Seeded, so every run uses the same samples.
std::vector<float> Noise(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> samples(count);
  for (auto& sample : samples) sample = value(generator);
  return samples;
}

// Interleaves left[i] and sign * left[i] (sign 1: centred mono; -1: pure side).
std::vector<float> Stereo(const std::vector<float>& mono, float rightSign) {
  std::vector<float> stereo(2 * mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    stereo[2 * i] = mono[i];
    stereo[2 * i + 1] = rightSign * mono[i];
  }
  return stereo;
}

// Call sizes such as 441 and 1000 do not divide the frame size, so analysis frames are completed
// partway through calls.
void ProcessInCalls(CenterCancel& effect, std::vector<float>& stereo, std::size_t callFrames) {
  const std::size_t frames = stereo.size() / 2;
  for (std::size_t start = 0; start < frames; start += callFrames) {
    effect.Process(stereo.data() + 2 * start, std::min(callFrames, frames - start), 2);
  }
}

double Energy(const std::vector<float>& stereo, std::size_t firstFrame, std::size_t lastFrame) {
  double sum = 0.0;
  for (std::size_t i = 2 * firstFrame; i < 2 * lastFrame; ++i) sum += double{stereo[i]} * stereo[i];
  return sum;
}

// At -100 both channels become (L + R) / 2, checked from the first sample, so this mode adds no
// delay.
TEST(CenterCancel, MinusHundredGivesTheMidSignalOnBothChannels) {
  CenterCancel effect;
  ASSERT_TRUE(effect.Prepare(44100, 2));
  effect.SetParameters({-100.0f});
  const auto left = Noise(1000, 1);
  const auto right = Noise(1000, 2);
  std::vector<float> stereo(2000);
  for (std::size_t i = 0; i < 1000; ++i) {
    stereo[2 * i] = left[i];
    stereo[2 * i + 1] = right[i];
  }
  effect.Process(stereo.data(), 1000, 2);
  for (std::size_t i = 0; i < 1000; ++i) {
    const float mid = (left[i] + right[i]) * 0.5f;
    EXPECT_FLOAT_EQ(stereo[2 * i], mid);
    EXPECT_FLOAT_EQ(stereo[2 * i + 1], mid);
  }
}

TEST(CenterCancel, PlusHundredRemovesACentredSignalAfterTheDelay) {
  CenterCancel effect;
  ASSERT_TRUE(effect.Prepare(48000, 2));
  effect.SetParameters({100.0f});
  const std::size_t frames = 6 * kDelay;
  auto stereo = Stereo(Noise(frames, 3), 1.0f);
  // Both energies cover the same frames, from 2 * kDelay on; the input's is taken before
  // processing overwrites the buffer.
  const double inputEnergy = Energy(stereo, 2 * kDelay, frames);
  ProcessInCalls(effect, stereo, 441);
  // Exactly zero, not merely quiet.
  EXPECT_EQ(Energy(stereo, 0, kDelay), 0.0) << "nothing comes out during the delay";
  const double outputEnergy = Energy(stereo, 2 * kDelay, frames);
  // Below -20 dB means the output energy is under 1 % of the input energy.
  EXPECT_LT(10.0 * std::log10(outputEnergy / inputEnergy), -20.0);
}

TEST(CenterCancel, PlusHundredKeepsTheSideSignalDelayedByTheFrameSize) {
  CenterCancel effect;
  ASSERT_TRUE(effect.Prepare(44100, 2));
  effect.SetParameters({100.0f});
  const std::size_t frames = 5 * kDelay;
  const auto mono = Noise(frames, 4);
  // Right = -left: a pure side signal with no centre content.
  auto stereo = Stereo(mono, -1.0f);
  ProcessInCalls(effect, stereo, 1000);
  // Once the analysis frames fully overlap, the side signal comes back whole.
  double worst = 0.0;
  // Output frame n + kDelay is compared with input frame n; the first kDelay frames are skipped
  // until the frames overlap. The right channel is -mono, so adding mono gives the error.
  for (std::size_t n = kDelay; n + kDelay < frames; ++n) {
    worst = std::max(worst, double{std::abs(stereo[2 * (n + kDelay)] - mono[n])});
    worst = std::max(worst, double{std::abs(stereo[2 * (n + kDelay) + 1] + mono[n])});
  }
  EXPECT_LT(worst, 0.01);
}

TEST(CenterCancel, PassesWhatItDoesNotProcess) {
  const auto mono = Noise(3000, 5);
  struct Case {
    float amount;
    int channels;
    bool prepared;
  };
  // Amount 0, a mono stream, four channels at -100, and an effect never prepared: each must leave
  // the samples exactly as they were.
  for (const Case& c : {Case{0.0f, 2, true}, Case{100.0f, 1, true}, Case{-100.0f, 4, true},
                        Case{100.0f, 2, false}}) {
    CenterCancel effect;
    if (c.prepared) {
      ASSERT_TRUE(effect.Prepare(44100, c.channels));
    }
    effect.SetParameters({c.amount});
    auto samples = mono;
    // 3000 samples hold 3000, 1500 or 750 frames for 1, 2 or 4 channels.
    effect.Process(samples.data(), samples.size() / static_cast<std::size_t>(c.channels), c.channels);
    EXPECT_EQ(samples, mono) << c.amount << " " << c.channels;
  }
}

}  // namespace
}  // namespace harkwell::audio
