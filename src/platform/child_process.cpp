// Running a child program with separate output pipes, a time-out and a
// cancel flag. fork and exec rather than posix_spawn, for the parent-death
// signal: a crashed Harkwell must not leave a download running.
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace harkwell {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollSliceMs = 50;

struct Pipe {
  int read = -1;
  int write = -1;
  bool Open() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
  void CloseRead() { CloseOne(read); }
  void CloseWrite() { CloseOne(write); }
  void Close() {
    CloseRead();
    CloseWrite();
  }
  static void CloseOne(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
  }
};

// Between fork and exec only async-signal-safe calls: everything the child
// needs is prepared before the fork.
[[noreturn]] void BecomeChild(const char* program, char* const* argv, const char* folder, int output, int errors,
                              int report, pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
  ::setpgid(0, 0);
  int input = ::open("/dev/null", O_RDONLY);
  bool ok = input >= 0 && ::dup2(input, STDIN_FILENO) >= 0 && ::dup2(output, STDOUT_FILENO) >= 0 &&
            ::dup2(errors, STDERR_FILENO) >= 0 && ::chdir(folder) == 0;
  // Descriptors other threads opened without close-on-exec stay ours.
  if (ok) ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  // The child starts with default signal dispositions it may rely on.
  ::signal(SIGPIPE, SIG_DFL);
  if (ok) ::execv(program, argv);
  int error = errno;
  [[maybe_unused]] ssize_t written = ::write(report, &error, sizeof error);
  ::_exit(127);
}

void Append(std::string& kept, const char* bytes, std::size_t size, std::size_t limit, bool keepTail,
            bool& truncated) {
  if (keepTail) {
    kept.append(bytes, size);
    if (kept.size() > limit) kept.erase(0, kept.size() - limit);
    return;
  }
  std::size_t room = limit > kept.size() ? limit - kept.size() : 0;
  if (size > room) truncated = true;
  kept.append(bytes, std::min(size, room));
}

// Reads what is ready on `descriptor`; false at end of file or error.
bool Drain(int descriptor, std::string& kept, std::size_t limit, bool keepTail, bool& truncated) {
  std::array<char, 16384> buffer;
  while (true) {
    ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    if (count > 0) {
      Append(kept, buffer.data(), static_cast<std::size_t>(count), limit, keepTail, truncated);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

bool ChildHasEnded(pid_t child) {
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie, so its process group id cannot be
  // reused before the group has been killed and the child reaped.
  if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == child;
}

void KillGroup(pid_t child) { ::kill(-child, SIGKILL); }

void Reap(pid_t child, ChildProcessResult& result) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (result.outcome != ChildProcessResult::Outcome::Exited) return;  // already decided: time-out, cancel
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.outcome = ChildProcessResult::Outcome::Signalled;
  }
}

}  // namespace

ChildProcessResult RunChildProcess(const ChildProcessRequest& request) {
  ChildProcessResult result;
  const std::string program = request.program.string();
  const std::string folder = request.workingFolder.empty() ? std::string("/") : request.workingFolder.string();
  std::vector<std::string> words;
  words.reserve(request.arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Pipe output, errors, report;
  if (program.empty() || program.front() != '/' || !output.Open() || !errors.Open() || !report.Open()) {
    output.Close();
    errors.Close();
    report.Close();
    return result;
  }
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) BecomeChild(program.c_str(), argv.data(), folder.c_str(), output.write, errors.write, report.write,
                              parent);
  output.CloseWrite();
  errors.CloseWrite();
  report.CloseWrite();
  if (child < 0) {
    output.Close();
    errors.Close();
    report.Close();
    return result;
  }
  // The report pipe closes at exec (close-on-exec); an errno on it means exec failed.
  int startError = 0;
  ssize_t reported;
  while ((reported = ::read(report.read, &startError, sizeof startError)) < 0 && errno == EINTR) {
  }
  report.Close();
  if (reported > 0) {
    output.Close();
    errors.Close();
    Reap(child, result);
    result.outcome = ChildProcessResult::Outcome::FailedToStart;
    result.exitCode = -1;
    return result;
  }

  result.outcome = ChildProcessResult::Outcome::Exited;
  ::fcntl(output.read, F_SETFL, O_NONBLOCK);
  ::fcntl(errors.read, F_SETFL, O_NONBLOCK);
  const bool bounded = request.timeout.count() > 0;
  const Clock::time_point deadline = Clock::now() + request.timeout;
  bool outputOpen = true, errorsOpen = true, errorsTruncated = false;
  while (true) {
    if (request.cancel != nullptr && request.cancel->load()) {
      result.outcome = ChildProcessResult::Outcome::Cancelled;
      break;
    }
    if (bounded && Clock::now() >= deadline) {
      result.outcome = ChildProcessResult::Outcome::TimedOut;
      break;
    }
    // Once the child has ended, what its pipes hold is read and the run is
    // over: a helper it left behind holding them open is no reason to wait.
    if (ChildHasEnded(child)) {
      if (outputOpen) Drain(output.read, result.output, request.maxOutputBytes, false, result.outputTruncated);
      if (errorsOpen) Drain(errors.read, result.errors, request.maxErrorBytes, true, errorsTruncated);
      break;
    }
    if (!outputOpen && !errorsOpen) {
      // Both pipes closed and the child still runs: wait for its end.
      ::poll(nullptr, 0, kPollSliceMs);
      continue;
    }
    std::array<pollfd, 2> watched{{{outputOpen ? output.read : -1, POLLIN, 0},
                                   {errorsOpen ? errors.read : -1, POLLIN, 0}}};
    int ready = ::poll(watched.data(), watched.size(), kPollSliceMs);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (outputOpen && watched[0].revents != 0) {
      outputOpen = Drain(output.read, result.output, request.maxOutputBytes, false, result.outputTruncated);
    }
    if (errorsOpen && watched[1].revents != 0) {
      errorsOpen = Drain(errors.read, result.errors, request.maxErrorBytes, true, errorsTruncated);
    }
  }
  KillGroup(child);
  output.Close();
  errors.Close();
  Reap(child, result);
  return result;
}

}  // namespace harkwell
