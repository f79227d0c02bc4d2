// Files handed over by later copies of the program, batched into the queue.
#include "app/handover.h"

#include <utility>

#include "base/command_ids.h"
#include "playlist/folder_scan.h"
#include "playlist/local_path.h"

namespace harkwell {
namespace {

constexpr std::uint32_t kDirectAppendWindowMs = 300;

// A FIFO or device handed over under a song's name is dropped like a missing
// file: opening it would block.
bool Exists(const std::string& path) { return IsLocalFileOrFolder(path); }

}  // namespace

QueueHooks PlaylistQueueHooks() {
  QueueHooks hooks;
  hooks.appendLocation = [](const std::string& path, std::vector<std::string>& entries) {
    AppendLocalArgument(path, entries);
  };
  hooks.loadContainingFolder = [](const std::string& path, PlayQueue& queue) {
    return LoadContainingFolder(path, queue);
  };
  return hooks;
}

void AppendLocation(const QueueHooks& hooks, const std::string& path, std::vector<std::string>& entries) {
  if (hooks.appendLocation) {
    hooks.appendLocation(path, entries);
  } else {
    entries.push_back(path);
  }
}

HandoverReceiver::HandoverReceiver(UiPort& port, PlayQueue& queue, QueueHooks& hooks,
                                   std::function<HandoverOptions()> options)
    : port_(port), queue_(queue), hooks_(hooks), options_(std::move(options)) {}

void HandoverReceiver::MarkCreated(std::uint32_t tickMs) {
  createdTickMs_ = tickMs;
  created_ = true;
}

void HandoverReceiver::Receive(int kind, const std::string& path) {
  if ((kind != 1 && kind != 2) || !Exists(path)) return;
  const HandoverOptions options = options_();
  // Unsigned difference: correct across the tick counter's wrap.
  const std::uint32_t now = port_.TickCountMs();
  const bool rightAfterStart = created_ && now - createdTickMs_ < kDirectAppendWindowMs;
  // A burst the machine spreads out (a file manager starting one copy per
  // file on a busy machine) belongs to the batch just committed.
  const bool rightAfterBatch = committed_ && now - committedTickMs_ < kDirectAppendWindowMs;
  if (!options.disableBatchDelay && (rightAfterStart || rightAfterBatch) && !queue_.entries.empty()) {
    AppendLocation(hooks_, path, queue_.entries);
    // The burst goes on: a file within the window of this one joins too, so
    // a burst spread out one file at a time is never cut in two.
    if (rightAfterBatch) committedTickMs_ = now;
    return;
  }
  AppendLocation(hooks_, path, batch_);
  port_.StartTimer(timer::kHandover, options.disableBatchDelay ? 0 : timer::kHandoverDelayMs, true);
}

void HandoverReceiver::Commit() {
  port_.StopTimer(timer::kHandover);
  if (batch_.empty()) return;
  const HandoverOptions options = options_();
  int start = 0;
  if (options.loadFolder && batch_.size() == 1 && hooks_.loadContainingFolder) {
    const std::string only = batch_.front();
    batch_.clear();
    start = hooks_.loadContainingFolder(only, queue_);
  } else {
    queue_.entries = std::move(batch_);
    batch_.clear();
  }
  queue_.current = -1;
  if (hooks_.playEntry) hooks_.playEntry(start, true);
  if (options.bringToFront) port_.BringMainWindowToFront();
  // Measured once the first entry has opened, which may have waited for the
  // decoding stack: what arrived meanwhile is still part of this batch.
  committed_ = true;
  committedTickMs_ = port_.TickCountMs();
}

}  // namespace harkwell
