// A FIFO under an ordinary file name, and a way to call code on it that would
// block for ever if it opened the FIFO: the call runs on its own thread, and
// if it has not returned after a generous limit the FIFO's other end is
// opened and closed, which releases the blocked open with an empty read. The
// test then fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace harkwell::testing {

inline bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// True when `call` returned by itself; false when it had to be released.
inline bool ReturnsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& call) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread worker([&] {
    call();
    std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
  });
  bool returned = false;
  {
    std::unique_lock lock(mutex);
    returned = finished.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
  }
  // Reopen both ends until the call lets go (it may reopen, or read again).
  while (!returned) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) break;
  }
  worker.join();
  return returned;
}

}  // namespace harkwell::testing
