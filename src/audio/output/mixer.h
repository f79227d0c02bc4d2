// The layer's mixer: the list of output streams, the mixing thread that keeps
// every playing stream's buffer filled (source, DSP chain) and fires its syncs,
// and the device-side render that sums the streams. It outlives device
// switches: streams keep playing when the engine moves to another device.
// While nothing plays, the device rests and the mixing thread sleeps until a
// stream is played: silence costs nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/output/device_backend.h"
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
  // Asks the mixing thread for a pass now (after play, pause, seek or flush).
  void Wake();

  // The open device the mixer drives (resting until a stream plays), or none.
  // Detach returns once the mixer no longer calls the device.
  void AttachDevice(DeviceBackend* device);
  void DetachDevice();

  void Add(std::shared_ptr<StreamCore> stream);
  // Returns once neither real-time thread can still reach the stream.
  void Remove(const StreamCore* stream);

  // The device callback: mixes `frames` stereo frames at the device rate.
  // Returns how many it handed on: all of them (silence where nothing plays)
  // for a device that must be fed at its pace; with `onlyWhatPlays`, only up
  // to where every stream ran dry, so a device with a queue of its own never
  // queues silence in front of the first frames of a stream.
  std::size_t Render(float* out, std::size_t frames, bool onlyWhatPlays = false) noexcept;

  // Device frames handed on so far (silence included for a device that is
  // fed at its pace).
  std::int64_t HandedDeviceFrames() const { return deviceFrames_.load(std::memory_order_acquire); }
  // The device frame being heard now: frames handed on minus what the
  // device still holds.
  std::int64_t HeardDeviceFrame() const;
  // What `stream` had handed to the device is dropped with it (a seek or
  // stop), unless another stream plays: its sound must not lose a moment.
  void DropQueuedOf(const StreamCore* stream);

  // For tests and benchmarks: true while the mixing thread sleeps with
  // nothing to do and the device rests.
  bool Resting() const;

 private:
  using StreamList = std::vector<std::shared_ptr<StreamCore>>;
  static constexpr int kMixingSlot = 0;
  static constexpr int kDeviceSlot = 1;

  void ThreadLoop();
  // After a pass: runs or rests the device; returns how long the thread may
  // sleep (zero: until woken).
  std::chrono::milliseconds DriveDevice(bool anyPlaying, bool anyPaused);

  SnapshotPointer<StreamList, 2> streams_{std::make_unique<StreamList>()};
  std::atomic<int> bufferMs_{500};
  std::atomic<int> updatePeriodMs_{100};
  std::atomic<int> devicePeriodMs_{46};
  std::atomic<int> deviceBufferMs_{46};

  std::mutex threadMutex_;  // guards thread_ and the wake flags
  std::condition_variable wakeCondition_;
  bool wakeRequested_ = false;
  bool quit_ = false;
  std::thread thread_;

  // Held for every call into the device, from any thread but the device's.
  mutable std::mutex deviceMutex_;
  DeviceBackend* device_ = nullptr;
  bool deviceRunning_ = false;
  std::atomic<bool> resting_{true};

  // Device callback only (the device serialises its callbacks).
  std::vector<float> mix_;
  std::vector<float> scratch_;
  std::atomic<std::int64_t> deviceFrames_{0};
};

}  // namespace harkwell::audio
