// The announcement queue: any thread queues short texts, the UI thread drains
// them on WM_SPEECH_QUEUED and hands them to the screen reader as one utterance,
// so a burst of announcements does not cut itself off.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "speech/speech_output.h"

namespace harkwell {

class UiPort;

// Posted to the UI thread after every queued text; no parameters.
inline constexpr int WM_SPEECH_QUEUED = 1025;

class AnnouncementQueue {
 public:
  // `output` must outlive the queue; it is called only from Drain and
  // Shutdown, that is on the UI thread, and never under the queue's lock.
  explicit AnnouncementQueue(SpeechOutput& output);
  ~AnnouncementQueue();
  AnnouncementQueue(const AnnouncementQueue&) = delete;
  AnnouncementQueue& operator=(const AnnouncementQueue&) = delete;

  // The main window's port (nullptr while there is no main window). Until a
  // port is attached, Speak drops its texts. UI thread only.
  void AttachPort(UiPort* port);
  // Starts accepting and delivering texts, and makes this queue the target
  // of the program-wide Speak. UI thread only.
  void Enable();
  // Queues `text` (UTF-8; invalid UTF-8 is queued as the empty text) and posts
  // WM_SPEECH_QUEUED. Any thread; dropped silently while disabled.
  void Speak(std::string_view text, bool interrupt);
  // Joins everything queued into one utterance and says it. UI thread, on
  // WM_SPEECH_QUEUED.
  void Drain();
  // Stops speech, disables the queue, discards what is queued and detaches
  // the port and the program-wide Speak. UI thread; safe to call twice.
  void Shutdown();

  bool IsEnabled() const { return enabled_.load(std::memory_order_acquire); }

 private:
  struct Announcement {
    std::string text;
    bool interrupt = false;
  };

  SpeechOutput& output_;
  std::atomic<bool> enabled_{false};
  // Guards the queue and the port pointer: posting under the lock means a
  // worker can never post through a port that Shutdown has just detached.
  std::mutex mutex_;
  UiPort* port_ = nullptr;
  std::deque<Announcement> queue_;
};

}  // namespace harkwell
