// Small helpers shared by the built-in effects: parameter smoothing, decibel
// conversion, value sanitising and flushing of denormal numbers on the audio
// thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace harkwell::audio {

// How long a parameter jump is spread out so that it does not click.
inline constexpr double kParameterRampSeconds = 0.02;

inline int RampFrames(int sampleRateHz) {
  return std::max(1, static_cast<int>(sampleRateHz * kParameterRampSeconds));
}

inline float DecibelsToGain(float decibels) { return std::pow(10.0f, decibels / 20.0f); }
inline float MillibelsToGain(float millibels) { return std::pow(10.0f, millibels / 2000.0f); }

// Clamps into lo..hi; a NaN keeps `fallback` (the value in force) instead.
inline float ClampOr(float value, float lo, float hi, float fallback) {
  return std::isnan(value) ? fallback : std::clamp(value, lo, hi);
}

inline float LoadRelaxed(const std::atomic<float>& value) {
  return value.load(std::memory_order_relaxed);
}

// A value that moves linearly to a new target over a fixed number of frames,
// whatever the block size, so that gains and mixes never jump.
class LinearSmoother {
 public:
  void Reset(float value) {
    current_ = target_ = value;
    increment_ = 0.0f;
    remaining_ = 0;
  }

  void SetTarget(float target, int rampFrames) {
    if (target == target_) return;
    target_ = target;
    if (rampFrames <= 0) {
      Reset(target);
      return;
    }
    remaining_ = rampFrames;
    increment_ = (target_ - current_) / static_cast<float>(rampFrames);
  }

  float Next() {
    if (remaining_ > 0) {
      current_ += increment_;
      if (--remaining_ == 0) current_ = target_;
    }
    return current_;
  }

  float Current() const { return current_; }
  float Target() const { return target_; }
  bool IsRamping() const { return remaining_ > 0; }

 private:
  float current_ = 0.0f;
  float target_ = 0.0f;
  float increment_ = 0.0f;
  int remaining_ = 0;
};

// Multiplies every sample by the smoothed gain, one gain step per frame.
inline void ApplySmoothedGain(float* interleaved, std::size_t frames, int channels,
                              LinearSmoother& gain) {
  const auto channelCount = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float g = gain.Next();
    float* sample = interleaved + frame * channelCount;
    for (std::size_t c = 0; c < channelCount; ++c) sample[c] *= g;
  }
}

// While alive, the FPU flushes denormal results and inputs to zero. A decaying
// reverb tail otherwise ends in denormal numbers, which cost a hundred times
// the normal time on x86 and can stall the mixing thread.
class ScopedDenormalFlush {
 public:
#if defined(__x86_64__) || defined(__i386__)
  ScopedDenormalFlush() : saved_(_mm_getcsr()) {
    _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
  }
  ~ScopedDenormalFlush() { _mm_setcsr(saved_); }

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved_;
#elif defined(__aarch64__)
  ScopedDenormalFlush() {
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
    const unsigned long flushed = saved_ | kFlushToZero;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(flushed));
  }
  ~ScopedDenormalFlush() { __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_)); }

 private:
  static constexpr unsigned long kFlushToZero = 1UL << 24;
  unsigned long saved_ = 0;
#else
  ScopedDenormalFlush() = default;
#endif
  ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
  ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;
};

}  // namespace harkwell::audio
