// The layer's mixer: the list of output streams, the mixing thread that keeps
// every playing stream's buffer filled (source, DSP chain) and fires its syncs,
// and the device-side render that sums the streams. It outlives device
// switches: streams keep playing when the engine moves to another device.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/output/snapshot_pointer.h"
#include "audio/output/stream_core.h"

namespace harkwell::audio {

class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  void SetTiming(const MixTiming& timing);
  MixTiming Timing() const;

  // Starts the mixing thread if it does not run yet; StopThread joins it.
  void EnsureThread();
  void StopThread();
  // Asks the mixing thread for a pass now (after play, seek or flush).
  void Wake();

  void Add(std::shared_ptr<StreamCore> stream);
  // Returns once neither real-time thread can still reach the stream.
  void Remove(const StreamCore* stream);

  // The device callback: `frames` stereo frames at the device rate.
  void Render(float* out, std::size_t frames) noexcept;

 private:
  using StreamList = std::vector<std::shared_ptr<StreamCore>>;
  static constexpr int kMixingSlot = 0;
  static constexpr int kDeviceSlot = 1;

  void ThreadLoop();

  SnapshotPointer<StreamList, 2> streams_{std::make_unique<StreamList>()};
  std::atomic<int> bufferMs_{500};
  std::atomic<int> updatePeriodMs_{100};
  std::atomic<int> devicePeriodMs_{46};

  std::mutex threadMutex_;  // guards thread_ and the wake flags
  std::condition_variable wakeCondition_;
  bool wakeRequested_ = false;
  bool quit_ = false;
  std::thread thread_;

  // Device callback only.
  std::vector<float> mix_;
  std::vector<float> scratch_;
};

}  // namespace harkwell::audio
