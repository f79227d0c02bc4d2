// The playback buffer of one output stream: stereo float frames at the
// source's rate, written by the mixing thread (after the DSP chain) and read by
// the device callback. Single producer, single consumer, no locks.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace harkwell::audio {

class FrameRing {
 public:
  explicit FrameRing(std::size_t capacityFrames)
      : samples_(capacityFrames * 2), capacityFrames_(capacityFrames) {}

  // Only while neither side uses the ring (the stream swaps rings for that).
  // `newGeneration` is unique among the stream's rings.
  void Reset(std::int64_t positionBaseFrames, std::uint64_t newGeneration) {
    written_.store(0);
    read_.store(0);
    sourceEnded.store(false);
    primed.store(false);
    heardFrames.store(0);
    positionBase.store(positionBaseFrames);
    generation.store(newGeneration);
  }

  std::size_t CapacityFrames() const { return capacityFrames_; }
  std::size_t FilledFrames() const {
    return static_cast<std::size_t>(written_.load(std::memory_order_acquire) -
                                    read_.load(std::memory_order_acquire));
  }

  // Producer side.
  std::size_t Write(const float* stereo, std::size_t frames) {
    const std::uint64_t write = written_.load(std::memory_order_relaxed);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    frames = std::min(frames, capacityFrames_ - static_cast<std::size_t>(write - read));
    ForRuns(write, frames, [stereo](float* ring, std::size_t offset, std::size_t run) {
      std::memcpy(ring, stereo + offset * 2, run * 2 * sizeof(float));
    });
    written_.store(write + frames, std::memory_order_release);
    return frames;
  }

  // Consumer side.
  std::size_t Read(float* stereo, std::size_t frames) {
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    const std::uint64_t write = written_.load(std::memory_order_acquire);
    frames = std::min(frames, static_cast<std::size_t>(write - read));
    ForRuns(read, frames, [stereo](const float* ring, std::size_t offset, std::size_t run) {
      std::memcpy(stereo + offset * 2, ring, run * 2 * sizeof(float));
    });
    read_.store(read + frames, std::memory_order_release);
    return frames;
  }

  // Set by the producer once the source has ended and its last frames are in.
  std::atomic<bool> sourceEnded{false};
  // Set by the producer once enough is buffered to start (or restart after an
  // underrun) without stuttering; cleared by the consumer on an underrun.
  std::atomic<bool> primed{false};
  // Ring frames the consumer has played (its resampler's position).
  std::atomic<std::int64_t> heardFrames{0};
  // Stream position (source frames) of the ring's first frame.
  std::atomic<std::int64_t> positionBase{0};
  // Changes at every Reset, so the consumer notices a recycled ring and the
  // device timeline tells one ring's blocks from another's.
  std::atomic<std::uint64_t> generation{0};

 private:
  // Calls copy(ringSamples, otherOffsetFrames, runFrames) for the one or two
  // contiguous runs of ring frames starting at frame `at`.
  template <class CopyRun>
  void ForRuns(std::uint64_t at, std::size_t frames, CopyRun copy) {
    std::size_t done = 0;
    while (done < frames) {
      const auto index = static_cast<std::size_t>((at + done) % capacityFrames_);
      const std::size_t run = std::min(frames - done, capacityFrames_ - index);
      copy(samples_.data() + index * 2, done, run);
      done += run;
    }
  }

  std::vector<float> samples_;
  std::size_t capacityFrames_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
};

}  // namespace harkwell::audio
