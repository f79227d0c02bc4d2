// Maps a source's channels to the device's two: mono plays on both speakers,
// stereo passes, more channels are down-mixed in FFmpeg's default channel
// order for their count, scaled so that the mix cannot clip.
#pragma once

#include <cstddef>
#include <vector>

namespace harkwell::audio {

class ChannelMapper {
 public:
  // Off the real-time threads. `channels` must be at least 1.
  void Prepare(int channels);
  // Reads `frames` interleaved frames of the prepared channel count.
  void Map(const float* interleaved, std::size_t frames, float* stereo) const;

  // Weight of source channel `channel` in the left or right output.
  float LeftWeight(int channel) const { return left_[static_cast<std::size_t>(channel)]; }
  float RightWeight(int channel) const { return right_[static_cast<std::size_t>(channel)]; }

 private:
  int channels_ = 0;
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace harkwell::audio
