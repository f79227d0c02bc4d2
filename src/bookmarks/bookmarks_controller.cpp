// The Bookmarks dialog's state and actions over the bookmarks table.
#include "bookmarks/bookmarks_controller.h"

#include <algorithm>
#include <utility>

#include "bookmarks/location_match.h"
#include "i18n/localize.h"

namespace harkwell {

BookmarksController::BookmarksController(PlayQueue& queue, BookmarkHost host)
    : queue_(queue), host_(std::move(host)) {}

BookmarksController::Texts BookmarksController::DialogTexts() {
  return {Localize("Bookmarks"), Localize("&Show:"),
          Localize("Enter = jump, Delete = remove, Escape = close"), Localize("Close"),
          {Localize("Current file"), Localize("All bookmarks")}};
}

void BookmarksController::Open() {
  rememberedLocation_ =
      queue_.HasCurrent() ? queue_.entries[static_cast<std::size_t>(queue_.current)] : std::string();
  all_ = ListBookmarks();
  view_ = rememberedLocation_.empty() ? View::AllBookmarks : View::CurrentFile;
  Refill();
}

void BookmarksController::SetView(View view) {
  view_ = view;
  Refill();
}

void BookmarksController::Refill() {
  shown_.clear();
  for (const BookmarkRow& bookmark : all_) {
    if (view_ == View::AllBookmarks || SameLocation(bookmark.path, rememberedLocation_)) {
      shown_.push_back(bookmark);
    }
  }
  selection_ = shown_.empty() ? -1 : 0;
}

std::vector<std::string> BookmarksController::LineTexts() const {
  std::vector<std::string> lines;
  lines.reserve(shown_.size());
  for (const BookmarkRow& bookmark : shown_) lines.push_back(bookmark.label);
  return lines;
}

void BookmarksController::Select(int line) {
  selection_ = line >= 0 && line < static_cast<int>(shown_.size()) ? line : -1;
}

bool BookmarksController::PlaySelected() {
  if (selection_ < 0) return false;
  // A copy: the jump may reopen things that call back into the dialog.
  const BookmarkRow bookmark = shown_[static_cast<std::size_t>(selection_)];
  JumpToBookmark(queue_, host_, bookmark);
  return true;
}

int BookmarksController::DeleteSelected() {
  if (selection_ < 0) return -1;
  const int removed = selection_;
  const int id = shown_[static_cast<std::size_t>(removed)].id;
  // A delete that did not run (the file locked by another program, a disk
  // error) leaves the bookmark where it is rather than announce a removal
  // that the next opening would contradict.
  if (!DeleteBookmark(id)) return -1;
  shown_.erase(shown_.begin() + removed);
  std::erase_if(all_, [id](const BookmarkRow& bookmark) { return bookmark.id == id; });
  selection_ = std::min(removed, static_cast<int>(shown_.size()) - 1);
  SpeakThrough(host_, Localize("Bookmark removed"), true);
  return removed;
}

BookmarksController::KeyResult BookmarksController::HandleListKey(ListKey key) {
  switch (key) {
    case ListKey::Enter:
      return PlaySelected() ? KeyResult::CloseDialog : KeyResult::Handled;
    case ListKey::Delete:
      DeleteSelected();
      return KeyResult::Handled;
    case ListKey::Escape:
      return KeyResult::CloseDialog;
  }
  return KeyResult::Ignored;
}

}  // namespace harkwell
