// A fixed-capacity FIFO of interleaved float samples between a processor's
// pull step and the reader. Sized once when a processor opens, so pushing and
// popping on the audio thread never allocate.
#pragma once

#include <cstddef>
#include <vector>

namespace harkwell::audio {

class SampleQueue {
 public:
  // Allocates; call outside the audio thread. Empties the queue.
  void Reserve(std::size_t capacitySamples);
  void Release();
  void Clear() { head_ = 0; size_ = 0; }

  std::size_t Size() const { return size_; }
  std::size_t Free() const { return buffer_.size() - size_; }

  // Both return how many samples were moved (limited by the space or content).
  std::size_t Push(const float* samples, std::size_t count);
  std::size_t Pop(float* samples, std::size_t count);

 private:
  std::vector<float> buffer_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace harkwell::audio
