// How often this process's threads have gone to sleep (their voluntary
// context switches, from /proc): a thread that sleeps until it is woken adds
// none while nothing wakes it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace harkwell::audio::testing {

// Voluntary switches summed per thread name.
inline std::map<std::string, long> SleepsByThread() {
  std::map<std::string, long> sleeps;
  const std::filesystem::path tasks = "/proc/" + std::to_string(::getpid()) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sleeps[name] += std::stol(line.substr(24));
    }
  }
  return sleeps;
}

// Sleeps of the thread named `name` during `span`.
inline long SleepsDuring(const std::string& name, std::chrono::milliseconds span) {
  const long before = SleepsByThread()[name];
  std::this_thread::sleep_for(span);
  return SleepsByThread()[name] - before;
}

}  // namespace harkwell::audio::testing
