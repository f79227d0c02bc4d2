// Building blocks of the DX8-style and I3DL2-style reverbs: a delay line read
// at fractional positions, an all-pass diffuser, and an eight-line feedback
// delay network whose decay time is set directly (RT60 at low frequencies and
// at a high-frequency reference).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "audio/effects/dsp_support.h"

namespace harkwell::audio {

class DelayLine {
 public:
  // Room for delays up to `maximumDelayFrames` (plus the interpolation tap).
  void Allocate(std::size_t maximumDelayFrames);
  void Clear();
  void Write(float sample) {
    buffer_[write_ & mask_] = sample;
    ++write_;
  }
  // The signal `delayFrames` frames ago, 0 = the sample written last; linear
  // interpolation between frames. Clamped to the allocated length.
  float Read(float delayFrames) const;
  // The same for a whole number of frames: no interpolation, which would
  // act as a low-pass inside a feedback loop and shorten the decay.
  float ReadWhole(std::size_t delayFrames) const {
    return buffer_[(write_ - 1 - delayFrames) & mask_];
  }

 private:
  std::vector<float> buffer_;
  std::size_t mask_ = 0;
  std::size_t write_ = 0;
  float maximumDelay_ = 0.0f;
};

// Four Schroeder all-passes in series: smear an impulse into a dense burst
// before it reaches the network, as a real room's first reflections do.
class AllPassDiffuser {
 public:
  void Prepare(int sampleRateHz, const std::array<float, 4>& delaysMs);
  void Clear();
  float Process(float input, float coefficient);

 private:
  struct Stage {
    std::vector<float> buffer;
    std::size_t index = 0;
  };
  std::array<Stage, 4> stages_;
};

// The solution b of a one-pole low-pass g(1 - b)/(1 - b z^-1) whose gain at
// `frequencyHz` is `ratio` times its DC gain (0 when ratio >= 1, at most
// 0.999 for a vanishing ratio). A frequency at or above half the sample rate
// pins the gain at Nyquist.
float OnePoleCoefficientForRatio(float ratio, float frequencyHz, int sampleRateHz);

class FeedbackDelayNetwork {
 public:
  static constexpr std::size_t kLineCount = 8;

  // Lines sized for a length scale up to `maximumLengthScale`.
  void Prepare(int sampleRateHz, float maximumLengthScale);
  // Empties the lines; the next targets then apply at once instead of gliding.
  void Clear();
  // Targets read once per block: RT60 at DC, the ratio of the RT60 at
  // `hfReferenceHz` to it (clamped to 1: never longer; a reference at or
  // above Nyquist means the top of the band), and the scale of the line
  // lengths (more modes as it grows). Changes glide.
  void SetBlockTargets(float decaySeconds, float hfRatio, float hfReferenceHz, float lengthScale);
  void Process(float inLeft, float inRight, float& outLeft, float& outRight);

 private:
  std::array<DelayLine, kLineCount> lines_;
  std::array<float, kLineCount> filterState_{};
  std::array<std::size_t, kLineCount> wholeDelayFrames_{};  // while the lengths stand still
  std::array<LinearSmoother, kLineCount> lineGain_;
  std::array<LinearSmoother, kLineCount> lineDamping_;
  LinearSmoother lengthScale_;
  float decaySeconds_ = -1.0f, hfRatio_ = -1.0f, hfReferenceHz_ = -1.0f;
  int sampleRateHz_ = 0;
  int rampFrames_ = 1;
};

}  // namespace harkwell::audio
