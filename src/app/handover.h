// Files handed over by later copies of the program. A burst of hand-overs (a
// file manager starts one process per selected file) is collected for 300 ms
// after the last one and then replaces the play queue once; files that arrive
// right after start-up belong to the files that started this copy, and files
// that arrive right after a batch was committed belong to that batch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/ui_port.h"
#include "playlist/play_queue.h"

namespace harkwell {

struct HandoverOptions {
  bool disableBatchDelay = false;
  bool loadFolder = false;
  bool bringToFront = true;
};

// What the receiver needs from the playlist and transport code. Hooks left
// empty are skipped: a path is then queued as it stands, a single file is
// not widened to its folder, and nothing starts playing.
struct QueueHooks {
  // Appends what `path` stands for: a playlist its entries, a folder its audio
  // files, a file itself; nothing for a path that is neither file nor folder.
  std::function<void(const std::string& path, std::vector<std::string>& entries)> appendLocation;
  // Replaces the queue with the folder of `path`; returns the start index.
  std::function<int(const std::string& path, PlayQueue& queue)> loadContainingFolder;
  std::function<void(int index, bool autoplay)> playEntry;
};

// The hooks the playlist code fills: playlist files expand into their entries,
// folders into their audio files as Add Folder finds them, and a single file
// can open its whole folder.
QueueHooks PlaylistQueueHooks();

// Appends what `path` stands for to `entries` (the appendLocation hook).
void AppendLocation(const QueueHooks& hooks, const std::string& path, std::vector<std::string>& entries);

class HandoverReceiver {
 public:
  HandoverReceiver(UiPort& port, PlayQueue& queue, QueueHooks& hooks, std::function<HandoverOptions()> options);

  // The main window has started its timers: the direct-append window opens.
  void MarkCreated(std::uint32_t tickMs);
  // One handed-over path (kind 1 or 2); on the UI thread.
  void Receive(int kind, const std::string& path);
  // TIMER_HANDOVER fired.
  void Commit();

  const std::vector<std::string>& PendingBatch() const { return batch_; }

 private:
  UiPort& port_;
  PlayQueue& queue_;
  QueueHooks& hooks_;
  std::function<HandoverOptions()> options_;
  std::vector<std::string> batch_;
  std::uint32_t createdTickMs_ = 0;
  bool created_ = false;
  std::uint32_t committedTickMs_ = 0;
  bool committed_ = false;
};

}  // namespace harkwell
