// The playlist manager's behaviour over the shared queue. Indices that come
// from the view are checked against the queue every time: the list and the
// queue can disagree for a moment when something else changes the queue.
#include "playlist_manager/playlist_manager_controller.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

#include "i18n/localize.h"
#include "playlist_manager/m3u_writer.h"
#include "playlist_manager/playlist_manager_lines.h"
#include "playlist_manager/queue_edits.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

// Every line of `indices`, the focus on the first.
ListSelection SelectionOfAll(std::vector<int> indices) {
  ListSelection selection;
  // An empty list leaves no line focused instead of reading front() of nothing.
  selection.focused = indices.empty() ? -1 : indices.front();
  selection.selected = std::move(indices);
  return selection;
}

// Callers have already refused a move past either end, so the shifted indices stay inside the
// queue.
std::vector<int> Shifted(std::vector<int> indices, int offset) {
  for (int& index : indices) index += offset;
  return indices;
}

}  // namespace

PlaylistManagerController::PlaylistManagerController(PlayQueue& queue, PlaylistManagerHost host)
    : queue_(queue), host_(std::move(host)) {}

void PlaylistManagerController::Opened(PlaylistManagerView& view) {
  view_ = &view;
  Refill(SelectionOf(queue_.current));
}

void PlaylistManagerController::Closed() {
  view_ = nullptr;
  shownLines_.clear();
}

void PlaylistManagerController::Play(int line) {
  if (view_ == nullptr || line < 0 || line >= EntryCount()) return;
  // A stale list drops the key: the line number may now name another entry.
  if (RefreshIfStale(SelectionOf(line))) return;
  // Kept in a local because playEntry runs code outside the controller, which could reach Closed
  // or Opened and change view_; the dialog that took the key is still the one closed.
  PlaylistManagerView* view = view_;
  if (host_.playEntry) host_.playEntry(line, true);
  view->CloseView();
}

bool PlaylistManagerController::Delete(const ListSelection& selection) {
  if (view_ == nullptr) return false;
  const std::vector<int> indices = ValidSelection(selection.selected, EntryCount());
  if (indices.empty()) return false;
  // Staleness is checked after validation, so a stale list still reports the key as used (true)
  // without removing anything.
  if (RefreshIfStale(selection)) return true;
  RemoveEntries(queue_, indices);
  // The first removed position, or the last line when it is gone.
  Refill(SelectionOf(std::min(indices.front(), EntryCount() - 1)));
  Announce(std::to_string(indices.size()) + " " + Localize("removed"));
  return true;
}

bool PlaylistManagerController::MoveUp(const ListSelection& selection) {
  if (view_ == nullptr) return false;
  const std::vector<int> indices = ValidSelection(selection.selected, EntryCount());
  // False lets the list handle Alt+Up itself when the first selected line is already at the top.
  if (indices.empty() || indices.front() == 0) return false;
  if (RefreshIfStale(selection)) return true;
  MoveEntriesUp(queue_, indices);
  Refill(SelectionOfAll(Shifted(indices, -1)));
  return true;
}

bool PlaylistManagerController::MoveDown(const ListSelection& selection) {
  if (view_ == nullptr) return false;
  const std::vector<int> indices = ValidSelection(selection.selected, EntryCount());
  if (indices.empty() || indices.back() == EntryCount() - 1) return false;
  if (RefreshIfStale(selection)) return true;
  MoveEntriesDown(queue_, indices);
  Refill(SelectionOfAll(Shifted(indices, 1)));
  return true;
}

void PlaylistManagerController::SelectAll() {
  if (view_ == nullptr || EntryCount() == 0) return;
  std::vector<int> all(static_cast<std::size_t>(EntryCount()));
  // Fills 0..n-1; only the selection changes, the queue is untouched, so no staleness check is
  // needed.
  std::iota(all.begin(), all.end(), 0);
  view_->ShowSelection(SelectionOfAll(std::move(all)));
}

bool PlaylistManagerController::Paste(const ListSelection& selection) {
  if (view_ == nullptr || !host_.readClipboard) return false;
  const std::vector<std::string> locations = ReadClipboardMedia(host_.readClipboard());
  if (locations.empty()) return false;
  if (RefreshIfStale(selection)) return true;
  const bool focusedIsEntry = selection.focused >= 0 && selection.focused < EntryCount();
  const int insertAt = focusedIsEntry ? selection.focused + 1 : EntryCount();
  InsertEntries(queue_, insertAt, locations);
  Refill(SelectionOf(insertAt));
  Announce(std::to_string(locations.size()) + " " + Localize("files pasted"));
  return true;
}

void PlaylistManagerController::Save() {
  if (view_ == nullptr) return;
  // An empty queue gets a message and never opens the Save dialog.
  if (queue_.entries.empty()) {
    view_->ShowMessage(Localize("Playlist is empty."), Localize("Save Playlist"), MessageIcon::Information);
    return;
  }
  const std::optional<std::string> path = view_->AskSavePath();
  // view_ is checked again because the modal Save dialog runs the event loop, and the manager may
  // have closed meanwhile, clearing view_.
  if (!path || view_ == nullptr) return;
  if (WriteM3uPlaylist(*path, queue_.entries)) {
    Announce(Localize("Playlist saved"));
  } else {
    view_->ShowMessage(Localize("Failed to save playlist."), Localize("Error"), MessageIcon::Error);
  }
}

void PlaylistManagerController::Follow() {
  if (view_ == nullptr) return;
  // An unset followPlayback counts as on; without a current entry there is nothing to follow.
  const bool following = (!host_.followPlayback || host_.followPlayback()) && queue_.current != -1;
  // A new queue (a hand-over, say) is shown whatever the setting: the old
  // lines, and the user's selection among them, name entries that are gone.
  if (Lines() != shownLines_) {
    Refill(SelectionOf(queue_.current));
  } else if (following && queue_.HasCurrent()) {
    view_->ShowSelection(SelectionOf(queue_.current));
  }
}

void PlaylistManagerController::QueueChanged() {
  if (view_ == nullptr) return;
  Refill(SelectionOf(queue_.current));
}

std::vector<std::string> PlaylistManagerController::Lines() const { return PlaylistManagerLines(queue_.entries); }

// Needs view_ set; every caller checks it first. shownLines_ is what later comparisons use to
// notice changes made from outside.
void PlaylistManagerController::Refill(const ListSelection& selection) {
  shownLines_ = Lines();
  view_->ShowLines(shownLines_, selection);
}

bool PlaylistManagerController::RefreshIfStale(const ListSelection& selection) {
  if (Lines() == shownLines_) return false;
  // Keeps the focus inside the new queue: focus 7 with 5 entries becomes 4, and an empty queue
  // gives -1.
  const int focused = std::clamp(selection.focused, -1, EntryCount() - 1);
  Refill(SelectionOf(focused));
  return true;
}

ListSelection PlaylistManagerController::SelectionOf(int line) const {
  // A line outside the queue gives an empty selection with the focus at -1.
  if (line < 0 || line >= EntryCount()) return {};
  return ListSelection{{line}, line};
}

void PlaylistManagerController::Announce(const std::string& text) const {
  if (host_.speak) {
    host_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

std::string WithPlaylistExtension(std::string_view path, int filterIndex) {
  // The name starts after the last '/', or at 0 when there is none.
  const std::size_t nameStart = path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1;
  const std::string_view name = path.substr(nameStart);
  // A leading dot marks a hidden file, not an extension.
  if (name.find('.', 1) != std::string_view::npos || name.empty()) return std::string(path);
  // An unknown filter index falls back to the first filter; "/tmp/list" with index 1 becomes
  // "/tmp/list.m3u8", "/tmp/.hidden" becomes "/tmp/.hidden.m3u", and "/tmp/a.b" or a path ending
  // in '/' comes back unchanged.
  const bool known = filterIndex >= 0 && filterIndex < static_cast<int>(std::size(kPlaylistSaveFilters));
  const std::string_view extension =
      known ? kPlaylistSaveFilters[static_cast<std::size_t>(filterIndex)].extension : kPlaylistSaveFilters[0].extension;
  return std::string(path) + std::string(extension);
}

}  // namespace harkwell
