// Running another program (yt-dlp, an update helper) as a child process:
// an argument vector and never a shell, a fixed working folder, standard
// output and standard error on separate pipes, an optional time-out and a
// cancel flag. Worker threads only: a run blocks its caller until the child
// has ended or been killed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace harkwell {

struct ChildProcessRequest {
  std::filesystem::path program;        // absolute path; run as it is, no search
  std::vector<std::string> arguments;   // after the program name, each one argument
  std::filesystem::path workingFolder;  // empty: "/"
  // Zero: no time limit (a long download), cancellable still.
  std::chrono::milliseconds timeout{0};
  // Set from any thread to kill the child within about a twentieth of a second.
  const std::atomic<bool>* cancel = nullptr;
  // Standard output kept; what comes beyond is read and dropped.
  std::size_t maxOutputBytes = 64u * 1024 * 1024;
  // The last bytes of standard error kept (warnings, the error line).
  std::size_t maxErrorBytes = 64u * 1024;
};

struct ChildProcessResult {
  enum class Outcome {
    Exited,         // ended by itself; see exitCode
    Signalled,      // killed by a signal nobody here sent
    TimedOut,       // killed at the time-out
    Cancelled,      // killed because the cancel flag was set
    FailedToStart,  // no such program, not executable, no resources
  };
  Outcome outcome = Outcome::FailedToStart;
  int exitCode = -1;  // for Exited
  std::string output;
  std::string errors;
  bool outputTruncated = false;

  bool Succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
};

// Runs the child to its end. Its standard input is /dev/null; it starts a
// process group of its own, and the whole group (the child and whatever it
// started, ffmpeg under yt-dlp) is killed at the time-out, on cancel, and when
// the child leaves helpers behind. Should this process die, the child gets
// SIGKILL too. Never throws.
ChildProcessResult RunChildProcess(const ChildProcessRequest& request);

}  // namespace harkwell
