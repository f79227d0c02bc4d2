// The variable-ratio resampler of the output stream: converts the source's
// rate to the device's and applies the frequency attribute (speed and pitch
// together). Kaiser-windowed sinc, widened for anti-aliasing when the ratio
// goes down; an exact copy when the ratio is 1 and the phase is whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/output/frame_ring.h"

namespace harkwell::audio {

class Resampler {
 public:
  // Source frames per device frame that the filter supports; the frequency
  // attribute is clamped so that the ratio stays within it.
  static constexpr double kMaxRatio = 16.0;

  Resampler();

  // Off the real-time threads: sizes the input window for calls of up to
  // `maxOutputFrames`.
  void Prepare(std::size_t maxOutputFrames);
  // Back to input frame 0 with silence before it.
  void Reset();

  // Produces up to `frames` stereo frames into `out`, taking input from
  // `ring`. `inputEnded`: the ring will receive nothing more, so the input is
  // padded with silence and output stops once its last frame has been passed.
  // Fewer frames than asked: an underrun, or the end when Drained() holds.
  std::size_t Process(float* out, std::size_t frames, double ratio, FrameRing& ring,
                      bool inputEnded);

  // The input frame the next output frame is centred on (what has been heard).
  std::int64_t PositionFrames() const { return position_; }
  // The same with the fraction of a frame the next output frame lies past it.
  double ExactPosition() const { return static_cast<double>(position_) + fraction_; }
  // Every input frame has been played and the input has ended.
  bool Drained(bool inputEnded) const { return inputEnded && position_ >= totalInput_; }

 private:
  int HalfTaps(double ratio) const;
  void Compact(int halfTaps);
  void Fill(FrameRing& ring, std::int64_t lastNeeded, bool inputEnded);
  void Interpolate(float* out, double ratio, int halfTaps) const;
  void Advance(double ratio);

  std::vector<float> kernelTable_;  // windowed sinc from 0 to kZeroCrossings
  std::vector<float> input_;        // stereo frames, input_[0] is frame bufferStart_
  std::size_t capacityFrames_ = 0;
  std::int64_t bufferStart_ = 0;
  std::size_t bufferFrames_ = 0;
  std::int64_t totalInput_ = 0;     // real frames taken from the ring
  std::int64_t position_ = 0;
  double fraction_ = 0.0;
};

}  // namespace harkwell::audio
