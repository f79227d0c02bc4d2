// The announcement queue: a locked FIFO filled from any thread and emptied on
// the UI thread, which joins the texts with ", " and says them at once.
#include "speech/announcement_queue.h"

#include <utility>

#include "base/ui_port.h"
#include "speech/speak.h"
#include "support/utf8.h"

namespace harkwell {

AnnouncementQueue::AnnouncementQueue(SpeechOutput& output) : output_(output) {}

AnnouncementQueue::~AnnouncementQueue() { Shutdown(); }

void AnnouncementQueue::AttachPort(UiPort* port) {
  std::lock_guard lock(mutex_);
  port_ = port;
}

void AnnouncementQueue::Enable() {
  enabled_.store(true, std::memory_order_release);
  speech_internal::SetProgramQueue(this);
}

void AnnouncementQueue::Speak(std::string_view text, bool interrupt) {
  if (!IsEnabled()) return;
  // Like a failed conversion to the screen reader's encoding: the text is
  // spoken as nothing rather than as garbage.
  std::string stored = IsValidUtf8(text) ? std::string(text) : std::string();
  std::lock_guard lock(mutex_);
  if (port_ == nullptr || !IsEnabled()) return;
  queue_.push_back(Announcement{std::move(stored), interrupt});
  port_->PostMessage(WM_SPEECH_QUEUED, 0, 0);
}

void AnnouncementQueue::Drain() {
  if (!IsEnabled()) return;
  std::deque<Announcement> taken;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;  // an earlier drain took what this message announced
    taken.swap(queue_);
  }
  const bool interrupt = taken.front().interrupt;
  std::string utterance;
  for (const Announcement& announcement : taken) {
    if (!utterance.empty()) utterance += ", ";
    utterance += announcement.text;
  }
  if (utterance.empty()) return;
  if (interrupt) output_.Stop();
  output_.Say(utterance, interrupt);
}

void AnnouncementQueue::Shutdown() {
  speech_internal::ClearProgramQueue(this);
  if (enabled_.exchange(false, std::memory_order_acq_rel)) output_.Stop();
  std::lock_guard lock(mutex_);
  queue_.clear();
  port_ = nullptr;
}

}  // namespace harkwell
