// Running child programs for real through /bin/sh: exit codes and the two
// pipes kept apart, arguments that a shell would have mangled, the working
// folder, failures to start, time-outs, cancelling, and helpers that a child
// leaves behind killed with it.
#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace harkwell {
namespace {

using Outcome = ChildProcessResult::Outcome;
using namespace std::chrono_literals;

// The script runs through /bin/sh -c; the "sh" after it becomes $0, so the extra arguments start
// at $1 and "$@" holds exactly them.
ChildProcessResult Shell(const std::string& script, std::vector<std::string> extra = {},
                         std::chrono::milliseconds timeout = 20s, const std::atomic<bool>* cancel = nullptr) {
  ChildProcessRequest request;
  request.program = "/bin/sh";
  request.arguments = {"-c", script, "sh"};
  request.arguments.insert(request.arguments.end(), extra.begin(), extra.end());
  request.timeout = timeout;
  request.cancel = cancel;
  return RunChildProcess(request);
}

// Whether process `pid` is gone (or only a zombie waiting for its reaper).
bool IsGone(pid_t pid) {
  // A /proc/PID/stat line reads "pid (name) state ...", and the name may itself hold blanks or
  // ')', so the state letter is found two characters past the last ')'; an unreadable file means
  // the process has been reaped.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

bool BecomesGone(pid_t pid) {
  // Up to 100 checks 20 ms apart, about two seconds, for a killed process to disappear.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (IsGone(pid)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(ChildProcess, KeepsOutputAndErrorsApartAndReportsHowTheChildEnded) {
  struct Case {
    std::string script;
    Outcome outcome;
    int exitCode;
    std::string output;
    std::string errors;
  };
  // A child ended by a signal reports exitCode -1, and output written before the signal is still
  // kept; JSON lines and a warning show the two pipes are not mixed.
  const Case cases[] = {
      {"printf '{\"a\":1}\\n'; printf 'WARNING: x\\n' >&2; printf '{\"b\":2}\\n'", Outcome::Exited, 0,
       "{\"a\":1}\n{\"b\":2}\n", "WARNING: x\n"},
      {"printf out; printf err >&2; exit 3", Outcome::Exited, 3, "out", "err"},
      {"cat; printf done", Outcome::Exited, 0, "done", ""},  // standard input is empty
      {"printf partial; kill -TERM $$", Outcome::Signalled, -1, "partial", ""},
  };
  for (const Case& test : cases) {
    const ChildProcessResult result = Shell(test.script);
    EXPECT_EQ(result.outcome, test.outcome) << test.script;
    EXPECT_EQ(result.exitCode, test.exitCode) << test.script;
    EXPECT_EQ(result.output, test.output) << test.script;
    EXPECT_EQ(result.errors, test.errors) << test.script;
    // Succeeded holds only for a normal exit with code 0.
    EXPECT_EQ(result.Succeeded(), test.outcome == Outcome::Exited && test.exitCode == 0);
  }
}

TEST(ChildProcess, PassesEachArgumentUntouchedAndStartsInTheGivenFolder) {
  // The words hold a blank, an empty one, command substitution, a glob, both quote marks and a
  // newline; each is printed in brackets, so any splitting, dropping or expansion would show.
  const std::vector<std::string> arguments = {"a b", "--version", "", "$(touch nope)", "*", "x\"y'z", "é\n2"};
  const ChildProcessResult echoed = Shell("for word in \"$@\"; do printf '[%s]' \"$word\"; done", arguments);
  EXPECT_EQ(echoed.output, "[a b][--version][][$(touch nope)][*][x\"y'z][é\n2]");

  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  ChildProcessRequest request;
  request.program = "/bin/pwd";
  request.workingFolder = folder;
  EXPECT_EQ(RunChildProcess(request).output, folder.string() + "\n");
  // With no working folder given, the child starts in "/" rather than in the test's own current
  // folder.
  request.workingFolder.clear();
  EXPECT_EQ(RunChildProcess(request).output, "/\n");
}

TEST(ChildProcess, AProgramThatCannotRunFailsToStart) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("child-process-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "not-executable") << "#!/bin/sh\necho hi\n";
  // A missing file, a file without execute permission, a bare name that is not looked up on PATH,
  // and an empty path must all fail to start and give no output.
  for (const std::filesystem::path& program :
       {folder / "missing", folder / "not-executable", std::filesystem::path("sh"), std::filesystem::path()}) {
    ChildProcessRequest request;
    request.program = program;
    const ChildProcessResult result = RunChildProcess(request);
    EXPECT_EQ(result.outcome, Outcome::FailedToStart) << program;
    EXPECT_EQ(result.output, "");
  }
  ChildProcessRequest missingFolder;
  missingFolder.program = "/bin/true";
  missingFolder.workingFolder = folder / "no-such-folder";
  // A working folder that does not exist is also a failure to start, not an exit of the child.
  EXPECT_EQ(RunChildProcess(missingFolder).outcome, Outcome::FailedToStart);
  std::filesystem::remove_all(folder);
}

TEST(ChildProcess, ATimeOutKillsTheChildAndEverythingItStarted) {
  const auto started = std::chrono::steady_clock::now();
  // The script prints the pid of its background sleep; after the 300 ms time-out that grandchild
  // must be killed too, and the run must return long before the sleep's 30 seconds.
  const ChildProcessResult result = Shell("sleep 30 & echo $!; wait", {}, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(result.outcome, Outcome::TimedOut);
  ASSERT_FALSE(result.output.empty());
  EXPECT_TRUE(BecomesGone(std::stoi(result.output)));
}

TEST(ChildProcess, CancellingFromAnotherThreadKillsTheChild) {
  std::atomic<bool> cancel{false};
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  // A zero time-out does not end this run; only the flag, set after 200 ms, does, and output
  // printed before it is kept.
  const ChildProcessResult result = Shell("echo started; sleep 30", {}, 0ms, &cancel);
  canceller.join();
  EXPECT_EQ(result.outcome, Outcome::Cancelled);
  EXPECT_EQ(result.output, "started\n");
}

TEST(ChildProcess, AHelperLeftHoldingThePipesIsNoReasonToWaitAndIsKilled) {
  const auto started = std::chrono::steady_clock::now();
  // The shell exits at once, but its background sleep still holds the pipes; the run must not wait
  // for them to close, and the sleep must be killed.
  const ChildProcessResult result = Shell("sleep 30 & echo $!; exit 0", {}, 0ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_TRUE(result.Succeeded());
  ASSERT_FALSE(result.output.empty());
  EXPECT_TRUE(BecomesGone(std::stoi(result.output)));
}

TEST(ChildProcess, LargeOutputOnBothPipesNeverDeadlocksAndIsCapped) {
  ChildProcessRequest request;
  request.program = "/bin/sh";
  // Three million bytes on each pipe exceed what a pipe buffers, so the child would block if the
  // pipes were not read side by side.
  request.arguments = {"-c", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; printf end >&2"};
  request.timeout = 20s;
  request.maxOutputBytes = 1000000;
  request.maxErrorBytes = 100;
  const ChildProcessResult result = RunChildProcess(request);
  EXPECT_TRUE(result.Succeeded());
  // Standard output keeps its first 1,000,000 bytes and is flagged truncated; standard error keeps
  // only its last 100 bytes, so "end" sits at positions 97 to 99.
  EXPECT_EQ(result.output.size(), 1000000u);
  EXPECT_TRUE(result.outputTruncated);
  ASSERT_EQ(result.errors.size(), 100u);
  EXPECT_EQ(result.errors.substr(97), "end");  // the tail is kept: the error line
}

}  // namespace
}  // namespace harkwell
