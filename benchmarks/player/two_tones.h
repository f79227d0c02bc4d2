// The two tones of the seek benchmark's file (one before the boundary, the
// other after it) and the Goertzel classifier that tells a block of audio
// apart by them. Allocation-free: it runs on the mixing thread too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace harkwell::bench {

inline constexpr double kToneAHz = 440.0;
inline constexpr double kToneBHz = 1760.0;

enum class Tone : int { None = 0, A = 1, B = 2 };

// Goertzel amplitude of `hz` in channel 0 of an interleaved block.
inline double ToneAmplitude(const float* block, std::size_t frames, int channels, double rateHz, double hz) {
  const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rateHz);
  double previous = 0.0;
  double older = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double current = block[i * static_cast<std::size_t>(channels)] + coefficient * previous - older;
    older = previous;
    previous = current;
  }
  const double power = previous * previous + older * older - coefficient * previous * older;
  return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(frames);
}

// Which tone clearly dominates the block; None for silence, a mix or a block
// too short (under 256 frames) to tell.
inline Tone ClassifyTone(const float* block, std::size_t frames, int channels, double rateHz) {
  if (frames < 256) return Tone::None;
  const double a = ToneAmplitude(block, frames, channels, rateHz, kToneAHz);
  const double b = ToneAmplitude(block, frames, channels, rateHz, kToneBHz);
  constexpr double kAudible = 0.02;
  constexpr double kDominance = 3.0;
  if (a > kAudible && a > kDominance * b) return Tone::A;
  if (b > kAudible && b > kDominance * a) return Tone::B;
  return Tone::None;
}

}  // namespace harkwell::bench
