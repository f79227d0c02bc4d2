// The Song History dialog's state and actions over the song_history table.
#include "history/song_history_controller.h"

#include <utility>

#include "history/song_history_line.h"
#include "i18n/localize.h"
#include "speech/speak.h"

namespace harkwell {

// When `speak` is empty, Announce falls back to the program's Speak, so a default-constructed
// controller still talks.
SongHistoryController::SongHistoryController(
    std::function<void(std::string_view text, bool interrupt)> speak)
    : speak_(std::move(speak)) {}

SongHistoryController::Texts SongHistoryController::DialogTexts() {
  return {Localize("Song History"),
          Localize("Recent songs captured from stream metadata (Ctrl+C to copy):"),
          Localize("&Copy"), Localize("C&lear"), Localize("Close")};
}

void SongHistoryController::Open(SongHistoryDesktop desktop) {
  desktop_ = std::move(desktop);
  Refill();
}

// Dropping the facilities matters because askYesNo captures the dialog. After Close, CopySelected
// and ClearAfterConfirmation find empty functions and return false.
void SongHistoryController::Close() {
  desktop_ = {};
  entries_.clear();
  selection_ = -1;
}

void SongHistoryController::Refill() {
  entries_ = ListSongHistory();
  selection_ = entries_.empty() ? -1 : 0;
}

std::vector<std::string> SongHistoryController::LineTexts() const {
  std::vector<std::string> lines;
  lines.reserve(entries_.size());
  for (const SongHistoryRow& entry : entries_) lines.push_back(SongHistoryLine(entry));
  return lines;
}

// Anything outside 0..size-1 becomes -1. For example, Select(5) with 3 entries gives -1, and so
// does the list box's "no selection" value of -1.
void SongHistoryController::Select(int line) {
  selection_ = line >= 0 && line < static_cast<int>(entries_.size()) ? line : -1;
}

bool SongHistoryController::CopySelected() {
  if (selection_ < 0) return false;
  const std::string& title = entries_[static_cast<std::size_t>(selection_)].title;
  // The checks short-circuit in order. An empty title, or a missing callback, returns false before
  // the clipboard is touched, and "Song copied" is spoken only after the clipboard accepts the
  // text.
  if (title.empty() || !desktop_.copyToClipboard || !desktop_.copyToClipboard(title)) return false;
  Announce(Localize("Song copied"));
  return true;
}

bool SongHistoryController::ClearAfterConfirmation() {
  // Without a question callback, as after Close, nothing is cleared and the result is false.
  if (!desktop_.askYesNo ||
      !desktop_.askYesNo(Localize("Clear all song history?"), Localize("Song History"))) {
    return false;
  }
  ClearSongHistory();
  // Rereading the table rather than emptying entries_ keeps the list and the selection in line
  // with what the database holds after the clear.
  Refill();
  return true;
}

SongHistoryController::KeyResult SongHistoryController::HandleListKey(ListKey key) {
  switch (key) {
    case ListKey::Copy:
      // Claimed even when nothing is copied, so the list does not beep or
      // jump to a line starting with "c".
      CopySelected();
      return KeyResult::Handled;
    case ListKey::Escape:
      return KeyResult::CloseDialog;
  }
  // Reached only for a value outside the enum, since both named keys return above.
  return KeyResult::Ignored;
}

void SongHistoryController::Announce(std::string_view text) const {
  if (speak_) {
    speak_(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
