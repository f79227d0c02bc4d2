// Writing a file on a thread of its own, so the UI thread never waits on the
// disk (a settings file of a million lines takes seconds to write and sync).
// Contents handed over while a write runs replace one another: a burst of
// changes costs one more write, not one each. Every write is atomic.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "settings/atomic_file.h"

namespace harkwell {

class BackgroundFileWriter {
 public:
  using FileWrite = std::function<bool(const std::filesystem::path& path, std::string_view content)>;
  // `write` does one write; empty is WriteFileAtomically, a new file being the
  // owner's only (the settings file holds a protected key).
  explicit BackgroundFileWriter(FileWrite write = {});
  // Writes what is still waiting, then ends the thread.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Hands `content` over to be written to `path`; returns at once. A content
  // still waiting is replaced. The thread starts at the first call.
  void Write(std::filesystem::path path, std::string content);
  // Returns once everything handed over has been written (or has failed).
  // True when the last write succeeded.
  bool Flush();

 private:
  struct Job {
    std::filesystem::path path;
    std::string content;
  };
  void Run();

  FileWrite write_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Job> waiting_;
  bool writing_ = false;
  bool stopping_ = false;
  bool lastWriteSucceeded_ = true;
  std::thread thread_;
};

}  // namespace harkwell
