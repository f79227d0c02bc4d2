// Hands an immutable object (a hook list, a stream list) to real-time readers
// without locks: writers build the next version aside and swap a pointer; the
// old version is freed only once no reader can still be looking at it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace harkwell::audio {

// Blocks of the spinning waits below: yield first, then sleep briefly, so a
// writer waiting on a reader that has been descheduled does not burn a core.
inline void PauseWhileWaiting(int& rounds) {
  if (++rounds < 64) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// One hazard slot per reading thread role (the mixing thread, the device
// callback). A reader publishes the pointer it is about to use in its slot and
// re-checks it; a writer that swapped the pointer waits until no slot holds the
// old one. Readers never wait; writers wait at most for one reader pass.
template <class T, int Readers>
class SnapshotPointer {
 public:
  explicit SnapshotPointer(std::unique_ptr<T> initial) : current_(initial.release()) {}
  SnapshotPointer(const SnapshotPointer&) = delete;
  SnapshotPointer& operator=(const SnapshotPointer&) = delete;
  ~SnapshotPointer() { delete current_.load(); }

  // Reader side: no allocation, no lock. Every Acquire needs its Release.
  const T* Acquire(int slot) noexcept {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const T* seen = current_.load();
    for (;;) {
      s.pointer.store(seen);
      const T* again = current_.load();
      if (again == seen) return seen;
      seen = again;
    }
  }
  void Release(int slot) noexcept {
    slots_[static_cast<std::size_t>(slot)].pointer.store(nullptr, std::memory_order_release);
  }

  // Writer side: the version in force, stable while the caller holds the
  // writer lock.
  std::unique_lock<std::mutex> LockWriters() { return std::unique_lock(writerMutex_); }
  const T* CurrentLocked() const { return current_.load(); }

  // Swaps in `next` and frees the old version once readers are done with it.
  // Called from a thread that is itself reading (a sync callback that frees a
  // stream), it cannot wait for itself: the old version is kept until a later
  // publication or the destructor.
  void PublishLocked(std::unique_ptr<T> next) {
    T* old = current_.exchange(next.release());
    FreeRetired();
    bool heldByThisThread = false;
    for (Slot& s : slots_) {
      int rounds = 0;
      while (s.pointer.load() == old) {
        if (s.owner.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
          heldByThisThread = true;
          break;
        }
        PauseWhileWaiting(rounds);
      }
    }
    if (heldByThisThread) {
      retired_.emplace_back(old);
    } else {
      delete old;
    }
  }

 private:
  struct Slot {
    std::atomic<const T*> pointer{nullptr};
    std::atomic<std::thread::id> owner{};
  };

  void FreeRetired() {
    std::erase_if(retired_, [this](const std::unique_ptr<T>& version) {
      for (const Slot& s : slots_) {
        if (s.pointer.load() == version.get()) return false;
      }
      return true;
    });
  }

  std::atomic<T*> current_;
  std::array<Slot, Readers> slots_{};
  std::mutex writerMutex_;
  std::vector<std::unique_ptr<T>> retired_;
};

}  // namespace harkwell::audio
