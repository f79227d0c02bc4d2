// The announcement queue: a locked FIFO filled from any thread and emptied on
// the UI thread, which joins the texts with ", " and says them at once.
#include "speech/announcement_queue.h"

#include <utility>

#include "app/ui_port.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

bool IsValidUtf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t extra = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
      ++index;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      codePoint = lead & 0x07u;
    } else {
      return false;
    }
    if (index + extra >= text.size()) return false;  // cut short at the end
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[index + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const bool overlong = (extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF) return false;
    index += extra + 1;
  }
  return true;
}

}  // namespace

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
