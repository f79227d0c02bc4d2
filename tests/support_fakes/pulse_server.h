// A private PulseAudio server with two null sinks for device tests, and the
// small process helpers they need (spawn, run to the end, stop). The server
// lives in its own runtime folder and is stopped by its pid.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace harkwell::testing {

inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Runs `args` with stdout into `output` (or inherited); returns the pid.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& output = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline int RunToEnd(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline void StopProcess(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The server, with sinks "harkwell_a" ("HarkwellSinkA") and "harkwell_b"
// ("HarkwellSinkB") in the program's own format (44.1 kHz stereo float), so
// what their monitors record is exactly what was played; the program (and
// SDL) is pointed at it through the environment.
class PulseServer {
 public:
  static bool Available() { return OnPath("pulseaudio") && OnPath("parec") && OnPath("pactl"); }

  // False when the server did not start.
  bool Start() {
    char pattern[] = "/tmp/harkwell-pulse-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return false;
    runtime_ = pattern;
    setenv("PULSE_RUNTIME_PATH", runtime_.c_str(), 1);
    setenv("PULSE_STATE_PATH", runtime_.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (runtime_ / "native").string()).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + (runtime_ / "native").string();
    // norewinds: without it SDL's callback can starve for seconds on a null sink.
    if (RunToEnd({"pulseaudio", "-D", "--exit-idle-time=-1", "--disallow-exit", "-n", "--load=" + socket,
                  "--load=module-null-sink sink_name=harkwell_a norewinds=1 format=float32le rate=44100 "
                  "channels=2 sink_properties=device.description=HarkwellSinkA",
                  "--load=module-null-sink sink_name=harkwell_b norewinds=1 format=float32le rate=44100 "
                  "channels=2 sink_properties=device.description=HarkwellSinkB"}) != 0) {
      return false;
    }
    std::ifstream pidFile(runtime_ / "pid");
    pidFile >> pid_;
    return pid_ > 0;
  }

  ~PulseServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      for (int i = 0; i < 100 && ::kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!runtime_.empty()) std::filesystem::remove_all(runtime_);
  }

  // Records what `sink` plays (float32 stereo 44.1 kHz) into `into`.
  pid_t Record(const std::string& sink, const std::filesystem::path& into) const {
    return Spawn({"parec", "--device=" + sink + ".monitor", "--format=float32le", "--rate=44100", "--channels=2",
                  "--raw", "--latency-msec=50"},
                 into);
  }

  const std::filesystem::path& RuntimeFolder() const { return runtime_; }
  pid_t Pid() const { return pid_; }

 private:
  std::filesystem::path runtime_;
  pid_t pid_ = -1;
};

}  // namespace harkwell::testing
