// What a PulseAudio sink actually plays, listened to as it happens: parec on
// the sink's monitor, read on a thread of its own, with the recording's
// sample clock pinned to the steady clock, so the moment a tone first
// sounds on the sink can be told.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "two_tones.h"

namespace harkwell::bench {

class SinkMonitor {
 public:
  using Clock = std::chrono::steady_clock;

  SinkMonitor() = default;
  SinkMonitor(const SinkMonitor&) = delete;
  SinkMonitor& operator=(const SinkMonitor&) = delete;
  ~SinkMonitor();

  // Starts recording `sink`'s monitor through a pipe made in `folder`; false
  // when parec cannot start or nothing arrives within five seconds.
  bool Start(const std::string& sink, const std::filesystem::path& folder);
  // Watches for the first 256-frame window of `tone` played at or after `from`.
  void Await(Tone tone, Clock::time_point from);
  // When that window was played; nothing after `timeout`.
  std::optional<Clock::time_point> WaitHeard(std::chrono::milliseconds timeout) const;

 private:
  static constexpr int kRateHz = 44100;
  static constexpr int kChannels = 2;
  static constexpr std::size_t kWindowFrames = 256;

  void ReadLoop(int fd);
  void Examine(const float* window, std::int64_t firstFrame);

  pid_t recorder_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
  std::atomic<std::int64_t> framesRead_{0};
  // Steady-clock nanoseconds of frame 0: the earliest bound seen, since no
  // frame reaches the reader before it was played.
  std::atomic<std::int64_t> anchorNs_{0};
  std::atomic<Tone> awaited_{Tone::None};
  std::atomic<std::int64_t> watchFromNs_{0};
  std::atomic<std::int64_t> heardNs_{0};
};

}  // namespace harkwell::bench
