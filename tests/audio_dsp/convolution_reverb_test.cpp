// The convolution reverb against a direct convolution computed in double
// precision, its mix and gain, response exchange while playing, and refusal
// of unusable responses.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/effects/convolution_reverb.h"

namespace harkwell::audio {
namespace {

// The wet output lags the dry input by this many frames.
constexpr std::size_t kBlock = ConvolutionReverb::kBlockFrames;

std::vector<float> Noise(std::size_t count, unsigned seed, float amplitude = 1.0f) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-amplitude, amplitude);
  std::vector<float> samples(count);
  for (auto& sample : samples) sample = value(generator);
  return samples;
}

// A decaying noise response, interleaved with `channels` channels; channels
// beyond the second are loud garbage that must never be heard.
std::vector<float> MakeResponse(std::size_t frames, int channels, unsigned seed) {
  std::vector<float> response(frames * static_cast<std::size_t>(channels));
  const auto noise = Noise(response.size(), seed);
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const std::size_t index = i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
      const float decay = std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(frames));
      response[index] = c < 2 ? 0.1f * noise[index] * decay : 1000.0f;
    }
  }
  return response;
}

// y[n] = sum of h[k] * x[n - k] for k up to n, in double precision, taking one channel of the
// interleaved response.
std::vector<double> DirectConvolution(const std::vector<float>& input, const std::vector<float>& response,
                                      int channels, int channel) {
  const std::size_t frames = response.size() / static_cast<std::size_t>(channels);
  std::vector<double> output(input.size(), 0.0);
  for (std::size_t n = 0; n < input.size(); ++n) {
    double sum = 0.0;
    for (std::size_t k = 0; k < frames && k <= n; ++k) {
      sum += static_cast<double>(response[k * static_cast<std::size_t>(channels) +
                                          static_cast<std::size_t>(channel)]) *
             input[n - k];
    }
    output[n] = sum;
  }
  return output;
}

// Runs `stereo` through the reverb in calls of `callFrames` frames.
void ProcessInCalls(ConvolutionReverb& reverb, std::vector<float>& stereo, std::size_t callFrames) {
  const std::size_t frames = stereo.size() / 2;
  for (std::size_t start = 0; start < frames; start += callFrames) {
    reverb.Process(stereo.data() + 2 * start, std::min(callFrames, frames - start), 2);
  }
}

// Response channel count and length, frames per Process call, wet mix in percent, and wet gain in
// dB.
struct ConvolutionCase {
  int channels;
  std::size_t responseFrames;
  std::size_t callFrames;
  float mixPercent;
  float gainDb;
};

void PrintTo(const ConvolutionCase& c, std::ostream* out) {
  *out << c.channels << "-channel response of " << c.responseFrames << " frames, calls of "
       << c.callFrames << " frames, mix " << c.mixPercent << " %, gain " << c.gainDb << " dB";
}

class ConvolutionMatchesDirect : public ::testing::TestWithParam<ConvolutionCase> {};

TEST_P(ConvolutionMatchesDirect, ForEachResponseShapeAndCallSize) {
  const ConvolutionCase& c = GetParam();
  const auto response = MakeResponse(c.responseFrames, c.channels, 11);
  ConvolutionReverb reverb;
  ASSERT_TRUE(reverb.LoadImpulseResponse(response.data(), c.responseFrames, c.channels, 44100));
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  reverb.SetParameters({c.mixPercent, c.gainDb});

  // Four blocks plus the response length plus 500 frames, so that after the one-block lag the
  // whole response tail is compared.
  const std::size_t frames = 4 * kBlock + c.responseFrames + 500;
  const auto left = Noise(frames, 1);
  const auto right = Noise(frames, 2);
  std::vector<float> stereo(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    stereo[2 * i] = left[i];
    stereo[2 * i + 1] = right[i];
  }
  ProcessInCalls(reverb, stereo, c.callFrames);

  const double wet = c.mixPercent / 100.0;
  // Decibels to amplitude: 20 dB gives 10 and 0 dB gives 1.
  const double gain = std::pow(10.0, c.gainDb / 20.0);
  // A mono response serves both channels; otherwise channel 1 feeds the right output and channels
  // from 2 on are never used.
  const int rightChannel = c.channels == 1 ? 0 : 1;
  const auto expectedLeft = DirectConvolution(left, response, c.channels, 0);
  const auto expectedRight = DirectConvolution(right, response, c.channels, rightChannel);
  double worst = 0.0;
  for (std::size_t n = 0; n < frames; ++n) {
    // The wet signal lags the dry one by one block.
    const double wetLeft = n >= kBlock ? expectedLeft[n - kBlock] : 0.0;
    const double wetRight = n >= kBlock ? expectedRight[n - kBlock] : 0.0;
    // Only the wet part is scaled by the gain. For mix 50 and gain 20 the expected value is 10 *
    // 0.5 * wet + 0.5 * dry = 5 * wet + 0.5 * dry.
    worst = std::max(worst, std::abs(stereo[2 * n] - (gain * wet * wetLeft + (1 - wet) * left[n])));
    worst = std::max(worst, std::abs(stereo[2 * n + 1] - (gain * wet * wetRight + (1 - wet) * right[n])));
  }
  EXPECT_LT(worst, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvolutionMatchesDirect,
    ::testing::Values(ConvolutionCase{1, 1024, 333, 100, 0},   // one partition, mono response
                      ConvolutionCase{2, 1025, 100, 100, 0},   // two partitions, one tap in the second
                      ConvolutionCase{4, 1025, 777, 100, 0},   // first two channels of four
                      ConvolutionCase{2, 3000, 4096, 100, 0},  // calls longer than a block
                      ConvolutionCase{2, 2000, 1024, 50, 20},  // +20 dB: wet times ten
                      ConvolutionCase{2, 1500, 512, 0, 0}),    // mix 0: the dry signal alone
    [](const ::testing::TestParamInfo<ConvolutionCase>& param) {
      // Names such as "2ch_1025frames_calls100_mix100_gain0"; mix and gain are truncated to
      // integers, so each case needs distinct whole values.
      const ConvolutionCase& c = param.param;
      return std::to_string(c.channels) + "ch_" + std::to_string(c.responseFrames) + "frames_calls" +
             std::to_string(c.callFrames) + "_mix" + std::to_string(static_cast<int>(c.mixPercent)) +
             "_gain" + std::to_string(static_cast<int>(c.gainDb));
    });

TEST(ConvolutionReverb, PassesAudioItCannotOrNeedNotProcess) {
  ConvolutionReverb reverb;
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  auto stereo = Noise(4000, 3);
  auto untouched = stereo;
  // With no response loaded, the buffer must come back bit for bit.
  reverb.Process(stereo.data(), 2000, 2);  // no response loaded
  EXPECT_EQ(stereo, untouched);

  const auto response = MakeResponse(500, 2, 4);
  ASSERT_TRUE(reverb.LoadImpulseResponse(response.data(), 500, 2, 44100));
  // The reverb was prepared for stereo, so mono and four-channel streams must also pass unchanged;
  // both calls cover the 4000 samples.
  reverb.Process(stereo.data(), 4000, 1);  // mono stream
  reverb.Process(stereo.data(), 1000, 4);  // four channels
  EXPECT_EQ(stereo, untouched);
}

TEST(ConvolutionReverb, RefusesUnusableResponsesAndKeepsThePreviousOne) {
  ConvolutionReverb reverb;
  const auto good = MakeResponse(700, 2, 5);
  ASSERT_TRUE(reverb.LoadImpulseResponse(good.data(), 700, 2, 48000));
  std::vector<float> withNan = good;
  withNan[100] = std::numeric_limits<float>::quiet_NaN();
  // Zero frames, a null pointer, zero channels, a zero rate, and a NaN sample are refused one by
  // one.
  EXPECT_FALSE(reverb.LoadImpulseResponse(good.data(), 0, 2, 44100));
  EXPECT_FALSE(reverb.LoadImpulseResponse(nullptr, 700, 2, 44100));
  EXPECT_FALSE(reverb.LoadImpulseResponse(good.data(), 350, 0, 44100));
  EXPECT_FALSE(reverb.LoadImpulseResponse(good.data(), 700, 2, 0));
  EXPECT_FALSE(reverb.LoadImpulseResponse(withNan.data(), 700, 2, 44100));
  // Over 100 MiB of samples: refused before anything is read.
  EXPECT_FALSE(reverb.LoadImpulseResponse(good.data(), ConvolutionReverb::kMaxImpulseBytes / 8 + 1, 2, 44100));
  // The 700-frame 48 kHz response loaded first is still in place after every refusal.
  EXPECT_EQ(reverb.ImpulseFrames(), 700u);
  EXPECT_EQ(reverb.ImpulseSampleRate(), 48000);
}

TEST(ConvolutionReverb, ResamplesAResponseRecordedAtAnotherRate) {
  // A click 200 frames in at 88.2 kHz must land 100 frames in at 44.1 kHz.
  std::vector<float> response(1000, 0.0f);
  response[200] = 1.0f;
  ConvolutionReverb reverb;
  // Loaded at 88.2 kHz and prepared at 44.1 kHz, so response positions halve: 200 becomes 100.
  ASSERT_TRUE(reverb.LoadImpulseResponse(response.data(), 1000, 1, 88200));
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  reverb.SetParameters({100, 0});
  std::vector<float> stereo(2 * 3 * kBlock, 0.0f);
  // A unit impulse at frame 0 on both channels, so the output is the resampled response.
  stereo[0] = stereo[1] = 1.0f;
  reverb.Process(stereo.data(), 3 * kBlock, 2);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < 3 * kBlock; ++i) {
    if (std::abs(stereo[2 * i]) > std::abs(stereo[2 * peak])) peak = i;
  }
  // One block of lag plus the click's 100-frame position.
  EXPECT_EQ(peak, kBlock + 100);
  // Band-limited to the lower rate and kept at the same loudness.
  EXPECT_NEAR(stereo[2 * peak], 0.5f * 0.95f * 2.0f, 0.1f);
}

TEST(ConvolutionReverb, NewResponseTakesOverAfterOneCrossFadedBlock) {
  // First response: the input itself; second: the input halved, 10 frames late.
  std::vector<float> identity(1, 1.0f);
  std::vector<float> halvedLate(11, 0.0f);
  halvedLate[10] = 0.5f;
  ConvolutionReverb reverb;
  ASSERT_TRUE(reverb.LoadImpulseResponse(identity.data(), 1, 1, 44100));
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  reverb.SetParameters({100, 0});
  const std::size_t frames = 6 * kBlock;
  const auto input = Noise(frames, 9);
  std::vector<float> stereo(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = input[i];

  // The first two blocks use the identity; the new response is loaded between calls.
  reverb.Process(stereo.data(), 2 * kBlock, 2);
  ASSERT_TRUE(reverb.LoadImpulseResponse(halvedLate.data(), 11, 1, 44100));
  // The offset is in floats, so 4 * kBlock floats is frame 2 * kBlock: processing continues from
  // where the first call stopped, through frame 6 * kBlock.
  reverb.Process(stereo.data() + 4 * kBlock, 4 * kBlock, 2);

  for (std::size_t n = kBlock; n < 3 * kBlock; ++n) {
    EXPECT_NEAR(stereo[2 * n], input[n - kBlock], 1e-5) << n;  // old response, up to the swap
  }
  for (std::size_t n = 3 * kBlock; n < 4 * kBlock; ++n) {
    // The fade: between the old and the new response's output.
    const float previous = input[n - kBlock];
    // The new response has no output until 10 frames of post-swap input have passed, so before
    // that the fade runs between the old output and zero.
    const float next = n - kBlock >= 2 * kBlock + 10 ? 0.5f * input[n - kBlock - 10] : 0.0f;
    EXPECT_LE(stereo[2 * n], std::max(previous, next) + 1e-5f) << n;
    EXPECT_GE(stereo[2 * n], std::min(previous, next) - 1e-5f) << n;
  }
  for (std::size_t n = 4 * kBlock; n < frames; ++n) {
    // From frame 4 * kBlock on, the output is half the input delayed by a block plus 10 frames.
    EXPECT_NEAR(stereo[2 * n], 0.5f * input[n - kBlock - 10], 1e-5) << n;  // the new one alone
  }
}

TEST(ConvolutionReverb, ExchangingResponsesWhilePlayingIsSafe) {
  ConvolutionReverb reverb;
  const auto first = MakeResponse(3000, 2, 6);
  ASSERT_TRUE(reverb.LoadImpulseResponse(first.data(), 3000, 2, 44100));
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  reverb.SetParameters({100, 0});
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  // The audio thread processes 300-frame blocks without pause and flags any non-finite or large
  // sample; the third and later response channels hold 1000, so hearing them would trip the check.
  std::thread audio([&] {
    auto block = Noise(2 * 300, 7, 0.5f);
    while (!stop.load()) {
      reverb.Process(block.data(), 300, 2);
      for (float sample : block) {
        if (!std::isfinite(sample) || std::abs(sample) > 100.0f) finite = false;
      }
      block = Noise(2 * 300, 8, 0.5f);
    }
  });
  for (int round = 0; round < 30; ++round) {
    // Lengths from 200 to 5217 frames, one or two channels by turn, and 48 kHz on every third
    // round, so loads also have to resample.
    const std::size_t frames = 200 + static_cast<std::size_t>(round) * 173;
    const auto response = MakeResponse(frames, 1 + round % 2, static_cast<unsigned>(round));
    EXPECT_TRUE(reverb.LoadImpulseResponse(response.data(), frames, 1 + round % 2,
                                           round % 3 == 0 ? 48000 : 44100));
    // Every seventh round the reverb is prepared again at a changed rate while the audio thread
    // keeps processing.
    if (round % 7 == 0) reverb.Prepare(round % 2 == 0 ? 48000 : 44100, 2);
    // Called from the loading thread after each exchange while processing goes on.
    reverb.ReleaseReplaced();
  }
  stop = true;
  audio.join();
  EXPECT_TRUE(finite.load());
}

}  // namespace
}  // namespace harkwell::audio
