// The recorder's view of an output stream: a hook at the lowest priority
// copies every block the stream plays, after the whole DSP chain, into a
// lock-free buffer that the recorder's own thread drains for its encoder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audio_source.h"

namespace harkwell::audio {

// Blocks arrive as they are rendered, up to the playback buffer ahead of what
// is heard, in the stream's own rate and channels: the frequency and volume
// attributes (applied at the device) are not part of them, and data rendered
// just before a seek or stop is recorded although its playback was cut short.
class StreamTap {
 public:
  // Buffers `capacitySeconds` of audio between the mixing thread and the reader.
  StreamTap(StreamFormat format, double capacitySeconds);

  StreamFormat Format() const { return format_; }

  // Mixing thread (the hook). Frames that do not fit are counted as dropped.
  void Push(const float* interleaved, std::size_t frames) noexcept;
  // The recorder's thread: up to `maxFrames` frames, oldest first.
  std::size_t Pull(float* interleaved, std::size_t maxFrames);
  // Frames lost because the reader fell behind by more than the capacity.
  std::uint64_t DroppedFrames() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  StreamFormat format_;
  std::size_t channels_;
  std::size_t capacityFrames_;
  std::vector<float> samples_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace harkwell::audio
