// Everything the Bookmarks dialog does, without a window: the current-file and
// all-bookmarks views, the lines shown, the selection, jumping and deleting,
// and the list's keys. The dialog only moves these into controls.
#pragma once

#include <string>
#include <vector>

#include "bookmarks/bookmark_actions.h"
#include "db/library_database.h"
#include "playlist/play_queue.h"

namespace harkwell {

class BookmarksController {
 public:
  // The entries of the "Show" choice, in this order.
  enum class View { CurrentFile = 0, AllBookmarks = 1 };

  // Keys the list claims for itself.
  enum class ListKey { Enter, Delete, Escape };
  enum class KeyResult { Ignored, Handled, CloseDialog };

  // The dialog's texts in the UI language, read when it opens.
  struct Texts {
    std::string title;     // "Bookmarks"
    std::string showLabel; // "&Show:"
    std::string hint;      // "Enter = jump, Delete = remove, Escape = close"
    std::string close;     // "Close"
    std::vector<std::string> viewNames;  // "Current file", "All bookmarks"
  };

  // `queue` and the host's callbacks must outlive the controller.
  BookmarksController(PlayQueue& queue, BookmarkHost host);

  // Called as the dialog opens: remembers the current entry's location, reads
  // every bookmark (newest first) and picks the view: the current file's when
  // there is one, else all bookmarks. Selects the first line.
  void Open();

  static Texts DialogTexts();

  View CurrentView() const { return view_; }
  // Changing the view refills the lines and selects the first one.
  void SetView(View view);

  // One label per shown bookmark, in list order.
  std::vector<std::string> LineTexts() const;
  const std::vector<BookmarkRow>& ShownBookmarks() const { return shown_; }
  // The location the dialog opened with; empty when nothing was current.
  const std::string& RememberedLocation() const { return rememberedLocation_; }

  // -1 when nothing is selected. Out-of-range rows select nothing.
  int Selection() const { return selection_; }
  void Select(int line);

  // Jumps to the selected bookmark. False (and nothing happens) without a
  // selection; on true the dialog closes.
  bool PlaySelected();
  // Deletes the selected bookmark, selects the line now at its place (or the
  // new last line) and speaks "Bookmark removed". Returns the removed line,
  // or -1 when nothing was selected or the database refused the delete.
  int DeleteSelected();

  // Enter plays and closes, Delete deletes, Escape closes. Enter without a
  // selection is still claimed so it does not press a button.
  KeyResult HandleListKey(ListKey key);

 private:
  void Refill();

  PlayQueue& queue_;
  BookmarkHost host_;
  std::string rememberedLocation_;
  std::vector<BookmarkRow> all_;
  std::vector<BookmarkRow> shown_;
  View view_ = View::AllBookmarks;
  int selection_ = -1;
};

}  // namespace harkwell
