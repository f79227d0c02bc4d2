// Tests of screen-reader detection: process recognition, the /proc scan on a
// fake tree, and the cache that keeps detection cheap per utterance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/screen_reader_detection.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

TEST(ScreenReaderDetectionTest, RecognisesScreenReaderProcesses) {
  using enum ScreenReaderProcess;
  struct Case {
    std::string_view comm;
    std::string_view commandLine;
    ScreenReaderProcess expected;
  };
  const Case cases[] = {
      {"orca\n", "/usr/bin/python3\0/usr/bin/orca\0--replace\0"sv, Orca},
      {"python3\n", "python3\0/usr/bin/orca\0"sv, Orca},
      {"python3\n", "/usr/bin/python3.11\0-u\0/usr/share/fenrir/fenrir\0"sv, Fenrir},
      {"fenrir-daemon\n", ""sv, Fenrir},
      {"fenrir\n", "fenrir\0-f\0"sv, Fenrir},
      {"orca-helper\n", "/usr/bin/orca-helper\0"sv, None},
      {"bash\n", "bash\0-c\0orca\0"sv, None},
      {"vim\n", "vim\0orca\0"sv, None},
      {"python3\n", "python3\0/home/me/orcas.py\0"sv, None},
      {"python3\n", "python3\0-c\0"sv, None},
      {""sv, ""sv, None},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(IdentifyScreenReaderProcess(test.comm, test.commandLine), test.expected)
        << test.comm << " / " << std::string(test.commandLine);
  }
}

TEST(ScreenReaderDetectionTest, ScansForThisUsersOrcaOrAnyFenrir) {
  const fs::path proc = fs::temp_directory_path() / ("harkwell-proc-" + std::to_string(::getpid()));
  fs::remove_all(proc);
  auto addProcess = [&](const std::string& pid, std::string_view comm, std::string_view commandLine) {
    fs::create_directories(proc / pid);
    std::ofstream(proc / pid / "comm") << comm;
    std::ofstream(proc / pid / "cmdline", std::ios::binary) << commandLine;
  };
  addProcess("1", "systemd\n", "/sbin/init\0"sv);
  addProcess("self", "orca\n", "orca\0"sv);  // not a process directory
  addProcess("77", "bash\n", "bash\0"sv);
  EXPECT_FALSE(ScreenReaderProcessRunning(proc, ::getuid()));

  addProcess("4242", "python3\n", "python3\0/usr/bin/orca\0"sv);
  EXPECT_TRUE(ScreenReaderProcessRunning(proc, ::getuid()));
  // The same Orca belonging to someone else (a login screen) does not count.
  EXPECT_FALSE(ScreenReaderProcessRunning(proc, ::getuid() + 1));
  EXPECT_FALSE(ScreenReaderProcessRunning(proc / "missing", ::getuid()));

  // Fenrir usually runs as root for the whole console: any owner counts.
  fs::remove_all(proc / "4242");
  addProcess("515", "fenrir\n", "/usr/bin/fenrir\0"sv);
  EXPECT_TRUE(ScreenReaderProcessRunning(proc, ::getuid() + 1));
  fs::remove_all(proc);
}

TEST(ScreenReaderDetectionTest, CachesTheAnswerForTheRefreshInterval) {
  int processCalls = 0;
  int atspiCalls = 0;
  bool process = false;
  bool atspi = false;
  bool status = false;
  ScreenReaderProbes probes{[&] { ++processCalls; return process; },
                            [&] { ++atspiCalls; return atspi; },
                            [&] { return status; }};
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  ScreenReaderDetector detector(probes, std::chrono::seconds(2), [&] { return now; });

  EXPECT_FALSE(detector.IsRunning());
  atspi = true;
  now += std::chrono::milliseconds(1999);
  EXPECT_FALSE(detector.IsRunning());  // still the cached answer
  EXPECT_EQ(atspiCalls, 1);
  now += std::chrono::milliseconds(1);
  EXPECT_TRUE(detector.IsRunning());
  EXPECT_EQ(atspiCalls, 2);

  // A found process settles it without asking the buses.
  process = true;
  now += std::chrono::seconds(2);
  EXPECT_TRUE(detector.IsRunning());
  EXPECT_EQ(atspiCalls, 2);
  EXPECT_EQ(processCalls, 3);

  // The status flag alone is enough when it is set.
  process = atspi = false;
  status = true;
  now += std::chrono::seconds(2);
  EXPECT_TRUE(detector.IsRunning());
  status = false;
  now += std::chrono::seconds(2);
  EXPECT_FALSE(detector.IsRunning());
}

}  // namespace
}  // namespace harkwell
