// A parameter record shared between the UI thread, which writes whole records,
// and the mixing thread, which reads the latest complete one once per block:
// a triple buffer, so neither side ever waits and no record is seen half-written.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace harkwell::audio {

template <class Record>
class ParameterRecord {
  static_assert(std::is_trivially_copyable_v<Record>, "records are copied between threads");

 public:
  explicit ParameterRecord(const Record& initial = Record{}) : written_(initial) {
    slots_.fill(initial);
  }

  // Any thread but the mixing thread; writers serialise among themselves.
  void Set(const Record& record) {
    std::lock_guard lock(writerMutex_);
    written_ = record;
    slots_[writeSlot_] = record;
    const std::uint8_t previous = middle_.exchange(static_cast<std::uint8_t>(writeSlot_ | kFresh));
    writeSlot_ = previous & kSlotMask;
  }

  // The record most recently given to Set (what the UI reads back).
  Record Get() const {
    std::lock_guard lock(writerMutex_);
    return written_;
  }

  // Mixing thread only: the latest complete record. Wait-free.
  const Record& Latest() noexcept {
    if (middle_.load(std::memory_order_acquire) & kFresh) {
      const std::uint8_t previous = middle_.exchange(static_cast<std::uint8_t>(readSlot_));
      readSlot_ = previous & kSlotMask;
    }
    return slots_[readSlot_];
  }

 private:
  static constexpr std::uint8_t kSlotMask = 0x3;
  static constexpr std::uint8_t kFresh = 0x4;

  std::array<Record, 3> slots_{};
  // Slot indexes: the writer's, the reader's, and the one in between (with
  // the "fresh" bit when it holds a record the reader has not taken yet).
  std::size_t writeSlot_ = 0;
  std::size_t readSlot_ = 1;
  std::atomic<std::uint8_t> middle_{2};
  mutable std::mutex writerMutex_;
  Record written_;
};

}  // namespace harkwell::audio
