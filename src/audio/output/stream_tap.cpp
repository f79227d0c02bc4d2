// The tap's single-producer single-consumer buffer of interleaved frames.
#include "audio/output/stream_tap.h"

#include <algorithm>
#include <cstring>

namespace harkwell::audio {

// Capacity is at least 1024 frames and channels at least one, and negative seconds count as zero:
// for example, 2.0 seconds at 48000 Hz gives 96000 frames.
StreamTap::StreamTap(StreamFormat format, double capacitySeconds)
    : format_(format),
      channels_(static_cast<std::size_t>(std::max(1, format.channels))),
      capacityFrames_(std::max<std::size_t>(
          1024, static_cast<std::size_t>(std::max(0.0, capacitySeconds) * std::max(1, format.sampleRate)))),
      samples_(capacityFrames_ * channels_) {}

void StreamTap::Push(const float* interleaved, std::size_t frames) noexcept {
  const std::uint64_t write = written_.load(std::memory_order_relaxed);
  // Both counters only grow, so write minus read is the number of frames held; acquire makes sure
  // the reader has finished copying out of slots before they are reused.
  const std::uint64_t read = read_.load(std::memory_order_acquire);
  const std::size_t space = capacityFrames_ - static_cast<std::size_t>(write - read);
  const std::size_t taken = std::min(frames, space);
  for (std::size_t done = 0; done < taken;) {
    const auto index = static_cast<std::size_t>((write + done) % capacityFrames_);
    // Copies split where the array wraps: with capacity 1024, index 1000 and 50 frames, the runs
    // are 24 then 26.
    const std::size_t run = std::min(taken - done, capacityFrames_ - index);
    std::memcpy(samples_.data() + index * channels_, interleaved + done * channels_,
                run * channels_ * sizeof(float));
    done += run;
  }
  // Release publishes the copied samples before the new count.
  written_.store(write + taken, std::memory_order_release);
  // The tail of the block that did not fit is lost, not older frames.
  if (taken < frames) dropped_.fetch_add(frames - taken, std::memory_order_relaxed);
}

std::size_t StreamTap::Pull(float* interleaved, std::size_t maxFrames) {
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  const std::uint64_t write = written_.load(std::memory_order_acquire);
  const std::size_t taken = std::min(maxFrames, static_cast<std::size_t>(write - read));
  for (std::size_t done = 0; done < taken;) {
    const auto index = static_cast<std::size_t>((read + done) % capacityFrames_);
    const std::size_t run = std::min(taken - done, capacityFrames_ - index);
    std::memcpy(interleaved + done * channels_, samples_.data() + index * channels_,
                run * channels_ * sizeof(float));
    done += run;
  }
  // Release hands the emptied slots back to Push.
  read_.store(read + taken, std::memory_order_release);
  return taken;
}

}  // namespace harkwell::audio
