// Generated test signals and measurements for the effect tests: sines, noise,
// impulses, block-wise processing, levels, RT60 from an impulse response.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <vector>

#include "audio/effects/effect_processor.h"

namespace harkwell::audio::test {

// Interleaved; channel c carries amplitude × gains[c] × sin(2πft).
inline std::vector<float> Sine(double frequencyHz, double amplitude, std::size_t frames,
                               int sampleRateHz, const std::vector<float>& channelGains) {
  const std::size_t channels = channelGains.size();
  std::vector<float> samples(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz *
                                              static_cast<double>(i) / sampleRateHz);
    for (std::size_t c = 0; c < channels; ++c)
      samples[i * channels + c] = static_cast<float>(value) * channelGains[c];
  }
  return samples;
}

inline std::vector<float> Noise(std::size_t frames, int channels, float amplitude,
                                unsigned seed = 7) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> distribution(-amplitude, amplitude);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (float& sample : samples) sample = distribution(generator);
  return samples;
}

// A unit impulse in `channel` at frame 0.
inline std::vector<float> Impulse(std::size_t frames, int channels, int channel = 0) {
  std::vector<float> samples(frames * static_cast<std::size_t>(channels), 0.0f);
  samples[static_cast<std::size_t>(channel)] = 1.0f;
  return samples;
}

inline void ProcessInBlocks(EffectProcessor& effect, std::vector<float>& samples, int channels,
                            std::size_t blockFrames = 512) {
  const auto channelCount = static_cast<std::size_t>(channels);
  const std::size_t frames = samples.size() / channelCount;
  for (std::size_t start = 0; start < frames; start += blockFrames) {
    const std::size_t count = std::min(blockFrames, frames - start);
    effect.Process(samples.data() + start * channelCount, count, channels);
  }
}

inline std::vector<float> Channel(const std::vector<float>& samples, int channel, int channels) {
  const auto channelCount = static_cast<std::size_t>(channels);
  std::vector<float> result;
  for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += channelCount)
    result.push_back(samples[i]);
  return result;
}

// RMS level in dB of frames [from, to) of one channel.
inline double RmsDb(const std::vector<float>& mono, std::size_t from, std::size_t to) {
  double energy = 0.0;
  for (std::size_t i = from; i < to; ++i) energy += double{mono[i]} * mono[i];
  return 10.0 * std::log10(energy / static_cast<double>(to - from) + 1e-30);
}

inline double PeakDb(const std::vector<float>& mono, std::size_t from, std::size_t to) {
  float peak = 0.0f;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(mono[i]));
  return 20.0 * std::log10(double{peak} + 1e-30);
}

// Largest sample-to-sample change in frames [from, to).
inline float MaxStep(const std::vector<float>& mono, std::size_t from, std::size_t to) {
  float step = 0.0f;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
    step = std::max(step, std::fabs(mono[i] - mono[i - 1]));
  return step;
}

// A band-pass (RBJ, 0 dB at the centre) run over a whole signal, to look at
// one band of an impulse response.
inline std::vector<float> BandPass(const std::vector<float>& signal, int sampleRateHz,
                                   double centerHz, double q) {
  const double w0 = 2.0 * std::numbers::pi * centerHz / sampleRateHz;
  const double alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0;
  const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::vector<float> result(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    const double x = signal[i];
    const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    result[i] = static_cast<float>(y);
  }
  return result;
}

// RT60 from an impulse response: Schroeder's backward-integrated energy decay
// curve, a least-squares line through its -5..-25 dB part, extrapolated to 60 dB.
inline double Rt60Seconds(const std::vector<float>& impulseResponse, int sampleRateHz) {
  std::vector<double> decay(impulseResponse.size());
  double sum = 0.0;
  for (std::size_t i = impulseResponse.size(); i-- > 0;) {
    sum += double{impulseResponse[i]} * impulseResponse[i];
    decay[i] = sum;
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int count = 0;
  for (std::size_t i = 0; i < decay.size(); ++i) {
    const double db = 10.0 * std::log10(decay[i] / decay[0] + 1e-300);
    if (db > -5.0 || db < -25.0) continue;
    const double t = static_cast<double>(i) / sampleRateHz;
    sx += t;
    sy += db;
    sxx += t * t;
    sxy += t * db;
    ++count;
  }
  if (count < 2) return 0.0;
  const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
  return -60.0 / slope;
}

}  // namespace harkwell::audio::test
