// Whether a screen reader runs for this user: an Orca or Fenrir process, an
// application named "orca" on the AT-SPI bus, or the a11y status flag. Cached,
// because it is asked before every utterance.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

namespace harkwell {

// The separate signals; any one that answers true means a screen reader runs.
struct ScreenReaderProbes {
  std::function<bool()> processRunning;
  std::function<bool()> atspiHasOrca;
  std::function<bool()> statusEnabled;
};

enum class ScreenReaderProcess { None, Orca, Fenrir };

// Which screen reader a process is, from its name (comm) and command line
// (NUL-separated), also when started through a Python interpreter.
ScreenReaderProcess IdentifyScreenReaderProcess(std::string_view comm, std::string_view commandLine);
// Scans `procRoot` (normally /proc) for a screen reader serving user `uid`:
// an Orca of that user (a login screen's Orca belongs to another user and
// does not count) or a Fenrir of any user (it usually runs as root).
bool ScreenReaderProcessRunning(const std::filesystem::path& procRoot, uid_t uid);
// Asks the AT-SPI registry for an application named "orca". Blocks for at most
// a few bounded D-Bus calls: never call it on the UI thread.
bool AtspiRegistryHasOrca();
// org.a11y.Status.ScreenReaderEnabled on the session bus (stays false under
// some Orca versions, so it is never the only signal).
bool A11yStatusScreenReaderEnabled();
// The real probes of this machine.
ScreenReaderProbes SystemScreenReaderProbes();

class ScreenReaderDetector {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit ScreenReaderDetector(ScreenReaderProbes probes,
                                std::chrono::milliseconds refreshInterval = std::chrono::seconds(2),
                                Clock clock = &std::chrono::steady_clock::now);

  // The cached answer, refreshed when older than the interval. Thread-safe;
  // a refresh runs on the calling thread, so call it off the UI thread.
  bool IsRunning();

 private:
  bool Probe() const;

  ScreenReaderProbes probes_;
  std::chrono::milliseconds refreshInterval_;
  Clock clock_;
  std::mutex mutex_;
  bool known_ = false;
  bool running_ = false;
  std::chrono::steady_clock::time_point checkedAt_{};
};

}  // namespace harkwell
