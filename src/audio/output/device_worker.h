// One thread that makes every call into the device driver (SDL, the
// PulseAudio connection's set-up), so that a driver that hangs (a sound server
// that accepts but never answers) costs the caller a bounded wait instead of a
// frozen user interface. It sleeps while it has nothing due.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace harkwell::audio {

class DeviceWorker {
 public:
  DeviceWorker();
  // Runs what is due, then ends; if the driver keeps the thread longer than
  // a moment, the thread is left to finish on its own. Tasks delayed past the
  // end are dropped.
  ~DeviceWorker();
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // Runs `task` on the worker thread and waits up to `timeout` for it. False
  // when it did not finish in time: it still runs to its end later, so it must
  // own (shared pointers) everything it touches.
  bool Run(std::function<void()> task, std::chrono::milliseconds timeout);
  // Queues `task` without waiting for it, to run once `delay` has passed and
  // everything queued before it that is due has run.
  void Post(std::function<void()> task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));

 private:
  using Clock = std::chrono::steady_clock;
  struct Task {
    Clock::time_point due;
    std::function<void()> run;
  };
  struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Task> tasks;  // in order of `due`, then of posting
    bool quit = false;
  };
  void Enqueue(Task task);
  static void Loop(std::shared_ptr<Queue> queue, std::promise<void> finished);

  std::shared_ptr<Queue> queue_;
  std::future<void> finished_;
  std::thread thread_;
};

}  // namespace harkwell::audio
