// The binaural renderer: head-related impulse responses read from a SOFA
// file by libmysofa, turned into partitioned filter spectra for every measured
// direction, and the per-speaker convolution of 128-frame blocks through the
// measurement nearest to the speaker's direction.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "audio/dsp/partitioned_convolver.h"
#include "audio/dsp/real_fft.h"

namespace harkwell::audio {

// A direction in the listener's frame: x to the right, y up, z backwards
// (so straight ahead is (0, 0, -1)).
struct Direction {
  float x = 0.0f;
  float y = 0.0f;
  float z = -1.0f;
};

// The direction from a listener at `listener` (offsets, the unit is the
// speaker distance) to a speaker at `azimuthDegrees` (0 ahead, positive to
// the right) on the unit circle; straight ahead when they coincide.
Direction SpeakerDirection(float azimuthDegrees, const Direction& listener);

class HrtfSet {
 public:
  static constexpr std::size_t kBlockFrames = 128;

  // Off the audio thread: reads `sofaPath` and resamples it to
  // `sampleRateHz`. On failure returns null and sets `error` to a text for
  // the user naming what failed.
  static std::unique_ptr<HrtfSet> Load(const std::string& sofaPath, int sampleRateHz,
                                       std::string& error);

  int SampleRateHz() const { return sampleRateHz_; }
  std::size_t MeasurementCount() const { return directions_.size(); }
  std::size_t PartitionCount() const { return partitionCount_; }
  const RealFft& Fft() const { return fft_; }
  // The measurement whose direction is closest to `direction`.
  std::size_t Nearest(const Direction& direction) const;
  // ear 0 = left, 1 = right.
  const PartitionedFilter& Filter(std::size_t measurement, int ear) const {
    return filters_[2 * measurement + static_cast<std::size_t>(ear)];
  }

 private:
  HrtfSet();

  int sampleRateHz_ = 0;
  RealFft fft_;
  std::size_t partitionCount_ = 0;
  std::vector<Direction> directions_;  // unit vectors, listener frame
  std::vector<PartitionedFilter> filters_;
};

// One virtual loudspeaker: the history of its feed and the convolution of
// each new block with both ears' responses. When its direction moves to
// another measurement, that block fades from the old responses to the new.
class BinauralSpeaker {
 public:
  // `hrtf` must outlive the speaker. Allocates.
  explicit BinauralSpeaker(const HrtfSet& hrtf);

  void Clear();
  // Renders HrtfSet::kBlockFrames frames of `feed` and adds `gain` times the
  // two ear signals to `left` and `right`.
  void Render(const float* feed, const Direction& direction, float gain, float* left, float* right);

 private:
  static constexpr std::size_t kNoMeasurement = static_cast<std::size_t>(-1);

  const HrtfSet* hrtf_;
  ConvolutionInput input_;
  std::size_t measurement_ = kNoMeasurement;
  std::array<std::vector<float>, 2> ear_;
  std::array<std::vector<float>, 2> previousEar_;
};

}  // namespace harkwell::audio
