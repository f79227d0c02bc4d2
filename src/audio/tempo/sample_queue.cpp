// Ring-buffer implementation of the processors' output queue.

#include "audio/tempo/sample_queue.h"

#include <algorithm>
#include <cstring>

namespace harkwell::audio {

// Reallocates to exactly capacitySamples zeroed floats and resets head and size, so anything still
// queued is dropped.
void SampleQueue::Reserve(std::size_t capacitySamples) {
  buffer_.assign(capacitySamples, 0.0f);
  Clear();
}

void SampleQueue::Release() {
  std::vector<float>().swap(buffer_);
  Clear();
}

// Copies at most the free space, in one or two memcpy runs split where the ring wraps: with
// capacity 8, head 6 and size 1, the tail is 7 and pushing 3 samples copies 1 then 2. The modulo
// guard keeps an empty buffer from dividing by zero, since moved is then 0.
std::size_t SampleQueue::Push(const float* samples, std::size_t count) {
  const std::size_t capacity = buffer_.size();
  const std::size_t moved = std::min(count, capacity - size_);
  std::size_t tail = (head_ + size_) % (capacity == 0 ? 1 : capacity);
  std::size_t done = 0;
  while (done < moved) {
    const std::size_t run = std::min(moved - done, capacity - tail);
    std::memcpy(buffer_.data() + tail, samples + done, run * sizeof(float));
    done += run;
    tail = (tail + run) % capacity;
  }
  size_ += moved;
  return moved;
}

// Reads from head in at most two runs around the wrap; head returns to 0 once the queue is empty,
// so the next push starts from the front.
std::size_t SampleQueue::Pop(float* samples, std::size_t count) {
  const std::size_t capacity = buffer_.size();
  const std::size_t moved = std::min(count, size_);
  std::size_t done = 0;
  while (done < moved) {
    const std::size_t run = std::min(moved - done, capacity - head_);
    std::memcpy(samples + done, buffer_.data() + head_, run * sizeof(float));
    done += run;
    head_ = (head_ + run) % capacity;
  }
  size_ -= moved;
  if (size_ == 0) head_ = 0;
  return moved;
}

}  // namespace harkwell::audio
