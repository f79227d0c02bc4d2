// Signal generation and measurement for the tempo tests.

#include "audio_tempo/signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace harkwell::audio::testing {

std::vector<float> Sine(double hz, double seconds, int sampleRate, int channels,
                        float amplitude) {
  // The frame count truncates, so 2.0 s at 44100 Hz gives 88200 frames. The phase comes from the
  // frame index, so every channel stays in phase.
  const auto frames = static_cast<std::size_t>(seconds * sampleRate);
  const auto channelCount = static_cast<std::size_t>(channels);
  std::vector<float> samples(frames * channelCount);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const double value = std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) /
                                  sampleRate);
    for (std::size_t channel = 0; channel < channelCount; ++channel) {
      samples[frame * channelCount + channel] =
          static_cast<float>(value * amplitude / static_cast<double>(channel + 1));
    }
  }
  return samples;
}

double MeasureFrequency(const std::vector<float>& interleaved, int channels, int channel,
                        int sampleRate, std::size_t fromFrame, std::size_t toFrame) {
  const auto channelCount = static_cast<std::size_t>(channels);
  const auto index = static_cast<std::size_t>(channel);
  // toFrame is clamped to the frames present, but fromFrame is not.
  toFrame = std::min(toFrame, interleaved.size() / channelCount);
  float peak = 0.0f;
  for (std::size_t frame = fromFrame; frame < toFrame; ++frame) {
    peak = std::max(peak, std::abs(interleaved[frame * channelCount + index]));
  }
  // A rising crossing counts only after the signal has dipped below 20% of the peak on the
  // negative side since the last counted crossing. Small ripple around zero cannot re-arm it.
  const float armBelow = -0.2f * peak;
  bool armed = false;
  double first = -1.0;
  double last = -1.0;
  long crossings = 0;
  for (std::size_t frame = fromFrame + 1; frame < toFrame; ++frame) {
    const float before = interleaved[(frame - 1) * channelCount + index];
    const float now = interleaved[frame * channelCount + index];
    if (before < armBelow) armed = true;
    if (armed && before < 0.0f && now >= 0.0f) {
      // Linear interpolation between the two samples: before -0.1 and now 0.3 place the crossing
      // 0.25 of a frame after frame - 1.
      const double when = static_cast<double>(frame - 1) + before / (before - now);
      if (first < 0.0) first = when;
      last = when;
      ++crossings;
      armed = false;
    }
  }
  if (crossings < 2) return 0.0;
  // The span from the first to the last crossing holds crossings - 1 periods. For example, 11
  // crossings spanning 441 frames at 44100 Hz give 10 × 44100 / 441 = 1000 Hz.
  return static_cast<double>(crossings - 1) * sampleRate / (last - first);
}

double Cents(double measuredHz, double expectedHz) {
  // Doubling the frequency gives +1200 and halving gives -1200. A measured 0 gives negative
  // infinity.
  return 1200.0 * std::log2(measuredHz / expectedHz);
}

float LargestStep(const std::vector<float>& interleaved, int channels, int channel,
                  std::size_t fromFrame, std::size_t toFrame) {
  const auto channelCount = static_cast<std::size_t>(channels);
  const auto index = static_cast<std::size_t>(channel);
  toFrame = std::min(toFrame, interleaved.size() / channelCount);
  float largest = 0.0f;
  // Starting at fromFrame + 1 keeps both samples of every compared pair inside the range.
  for (std::size_t frame = fromFrame + 1; frame < toFrame; ++frame) {
    largest = std::max(largest, std::abs(interleaved[frame * channelCount + index] -
                                         interleaved[(frame - 1) * channelCount + index]));
  }
  return largest;
}

std::vector<float> Drain(AudioSource& source, std::size_t chunkFrames,
                         std::size_t maximumFrames) {
  const auto channels = static_cast<std::size_t>(source.Format().channels);
  std::vector<float> output;
  std::vector<float> chunk(chunkFrames * channels);
  // The limit is checked before each read, so the result can pass maximumFrames by up to
  // chunkFrames - 1 frames.
  while (output.size() / channels < maximumFrames) {
    const std::size_t got = source.Read(chunk.data(), chunkFrames);
    // The chunk buffer is reused, so only the got frames just delivered are appended. Any stale
    // tail of the buffer is left out.
    output.insert(output.end(), chunk.begin(),
                  chunk.begin() + static_cast<std::ptrdiff_t>(got * channels));
    if (got < chunkFrames) break;
  }
  return output;
}

}  // namespace harkwell::audio::testing
