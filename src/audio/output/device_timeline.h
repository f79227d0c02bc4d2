// Where a stream's recent blocks went on the device's timeline: the device
// callback notes, for each block it mixes, the device frame it started at and
// the stream positions it covered; the UI thread asks which stream position
// the device is playing now. A sound server may hold a few hundred
// milliseconds, so "handed to the device" and "heard" differ by that much.
// One writer (the device callback), any readers; the writer never waits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace harkwell::audio {

class DeviceTimeline {
 public:
  // Device callback: the block of `deviceFrames` device frames starting at
  // device frame `deviceStart` played stream positions `from` to `to` (ring
  // frames, fractional while resampling) of ring generation `generation`.
  void Note(std::uint64_t generation, std::int64_t deviceStart, std::int64_t deviceFrames, double from,
            double to) noexcept {
    const std::uint64_t slot = next_.load(std::memory_order_relaxed);
    Entry& entry = entries_[slot % kEntries];
    sequence_.fetch_add(1, std::memory_order_acq_rel);  // odd: being written
    entry.generation.store(generation, std::memory_order_relaxed);
    entry.deviceStart.store(deviceStart, std::memory_order_relaxed);
    entry.deviceFrames.store(deviceFrames, std::memory_order_relaxed);
    entry.from.store(from, std::memory_order_relaxed);
    entry.to.store(to, std::memory_order_relaxed);
    next_.store(slot + 1, std::memory_order_relaxed);
    sequence_.fetch_add(1, std::memory_order_release);
  }

  // The ring position of generation `generation` that device frame
  // `deviceFrame` carries; `fallback` when no block of that generation was
  // noted. Before the first noted block: its start; after the last: its end.
  double PositionAt(std::uint64_t generation, std::int64_t deviceFrame, double fallback) const noexcept {
    for (;;) {
      const std::uint64_t before = sequence_.load(std::memory_order_acquire);
      if (before % 2 != 0) continue;
      const double found = Search(generation, deviceFrame, fallback);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) return found;
    }
  }

 private:
  // 64 blocks of up to 1024 frames: about 1.5 s of history, several times
  // what any device here holds.
  static constexpr std::size_t kEntries = 64;

  struct Entry {
    std::atomic<std::uint64_t> generation{0};
    std::atomic<std::int64_t> deviceStart{0};
    std::atomic<std::int64_t> deviceFrames{0};
    std::atomic<double> from{0.0};
    std::atomic<double> to{0.0};
  };

  double Search(std::uint64_t generation, std::int64_t deviceFrame, double fallback) const noexcept {
    const std::uint64_t end = next_.load(std::memory_order_relaxed);
    const std::uint64_t begin = end > kEntries ? end - kEntries : 0;
    double earliest = fallback;
    bool any = false;
    for (std::uint64_t slot = end; slot-- > begin;) {
      const Entry& entry = entries_[slot % kEntries];
      if (entry.generation.load(std::memory_order_relaxed) != generation) break;
      const std::int64_t start = entry.deviceStart.load(std::memory_order_relaxed);
      const std::int64_t frames = entry.deviceFrames.load(std::memory_order_relaxed);
      const double from = entry.from.load(std::memory_order_relaxed);
      const double to = entry.to.load(std::memory_order_relaxed);
      if (!any && deviceFrame >= start + frames) return to;  // past the newest block
      any = true;
      if (deviceFrame >= start) {
        const double share = frames > 0 ? static_cast<double>(deviceFrame - start) / static_cast<double>(frames) : 0.0;
        return from + share * (to - from);
      }
      earliest = from;
    }
    return earliest;
  }

  std::array<Entry, kEntries> entries_{};
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::uint64_t> sequence_{0};
};

}  // namespace harkwell::audio
