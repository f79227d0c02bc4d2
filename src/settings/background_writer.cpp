// The settings file's writing thread.
#include "settings/background_writer.h"

#include <system_error>
#include <utility>

namespace harkwell {

BackgroundFileWriter::BackgroundFileWriter(FileWrite write) : write_(std::move(write)) {
  if (!write_) {
    // An empty write function falls back to an atomic, owner-only write.
    write_ = [](const std::filesystem::path& path, std::string_view content) {
      return WriteFileAtomically(path, content, NewFileAccess::OwnerOnly);
    };
  }
}

BackgroundFileWriter::~BackgroundFileWriter() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the lock so Run cannot miss it between its check and its wait. Run
    // writes any waiting job before returning, so the join waits for that job.
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundFileWriter::Write(std::filesystem::path path, std::string content) {
  {
    std::lock_guard lock(mutex_);
    // A job still waiting is overwritten. Only a write already in progress runs to completion.
    waiting_ = Job{std::move(path), std::move(content)};
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        // No thread to be had: write here, late rather than never.
        Job job = std::move(*waiting_);
        waiting_.reset();
        lastWriteSucceeded_ = write_(job.path, job.content);
        return;
      }
    }
  }
  changed_.notify_all();
}

bool BackgroundFileWriter::Flush() {
  std::unique_lock lock(mutex_);
  // Woken by Run's notify after each write. If nothing was ever handed over, it returns at once
  // with true.
  changed_.wait(lock, [this] { return !waiting_ && !writing_; });
  return lastWriteSucceeded_;
}

void BackgroundFileWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
    // What is waiting at the stop is written too: it is the last save.
    if (!waiting_) return;
    Job job = std::move(*waiting_);
    waiting_.reset();
    writing_ = true;
    // The lock is released during the write so Write can queue the next job meanwhile.
    lock.unlock();
    const bool written = write_(job.path, job.content);
    lock.lock();
    writing_ = false;
    lastWriteSucceeded_ = written;
    // Wakes Flush, and also Run's own wait in case the destructor's notify came during the write.
    changed_.notify_all();
  }
}

}  // namespace harkwell
