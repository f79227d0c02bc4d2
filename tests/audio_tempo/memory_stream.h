// Test helper: a DecodingStream over samples held in memory, which records
// the size of every read so tests can see how a processor pulls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "audio/audio_source.h"

namespace harkwell::audio::testing {

// Serves a fixed interleaved buffer and counts its position in frames. readSizes logs every
// requested frame count, including requests made at or past the end, so tests can check how a
// consumer pulls.
class MemoryStream final : public DecodingStream {
 public:
  MemoryStream(std::vector<float> interleaved, int sampleRate, int channels)
      : samples_(std::move(interleaved)), format_{sampleRate, channels} {}

  StreamFormat Format() const override { return format_; }
  std::size_t Read(float* interleaved, std::size_t frames) override {
    readSizes.push_back(frames);
    const auto channels = static_cast<std::size_t>(format_.channels);
    const std::size_t total = samples_.size() / channels;
    const auto position = static_cast<std::size_t>(position_);
    // The inner min keeps the subtraction from wrapping when the position has reached the end. For
    // example, with 1000 frames, position 900 and a request of 256, count is 100. At position 1000
    // it is 0 and nothing is copied.
    const std::size_t count = std::min(frames, total - std::min(total, position));
    if (count > 0) {
      std::memcpy(interleaved, samples_.data() + position * channels,
                  count * channels * sizeof(float));
    }
    position_ += static_cast<std::int64_t>(count);
    return count;
  }
  // True as soon as every sample has been read. An empty buffer is ended from the start.
  bool Ended() const override {
    return static_cast<std::size_t>(position_) * static_cast<std::size_t>(format_.channels) >=
           samples_.size();
  }
  std::optional<std::int64_t> LengthFrames() const override {
    return static_cast<std::int64_t>(samples_.size() / static_cast<std::size_t>(format_.channels));
  }
  std::int64_t PositionFrames() const override { return position_; }
  bool Seek(std::int64_t frame) override {
    // The frame equal to the length is accepted, which places the stream at its end. Negative
    // frames and frames beyond the length are refused and leave the position unchanged.
    if (frame < 0 || frame > *LengthFrames()) return false;
    position_ = frame;
    return true;
  }

  std::vector<std::size_t> readSizes;

 private:
  std::vector<float> samples_;
  StreamFormat format_;
  std::int64_t position_ = 0;
};

}  // namespace harkwell::audio::testing
