// Everything the Song History dialog does, without a window: the list lines,
// the selection, copying a title, clearing the history after a question, and
// the list's keys. The dialog only moves these into controls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/library_database.h"

namespace harkwell {

// The desktop facilities the dialog lends the controller while it is open.
struct SongHistoryDesktop {
  // Puts `text` on the clipboard; false when the clipboard cannot be opened.
  std::function<bool(std::string_view text)> copyToClipboard;
  // A Yes/No question with the question icon; true for Yes.
  std::function<bool(std::string_view question, std::string_view caption)> askYesNo;
};

class SongHistoryController {
 public:
  enum class ListKey { Copy, Escape };  // Ctrl+C, Escape
  enum class KeyResult { Ignored, Handled, CloseDialog };

  // The dialog's texts in the UI language, read when it opens.
  struct Texts {
    std::string title;  // "Song History"
    std::string label;  // "Recent songs captured from stream metadata (Ctrl+C to copy):"
    std::string copy;   // "&Copy"
    std::string clear;  // "C&lear"
    std::string close;  // "Close"
  };

  // `speak` defaults to the program's Speak.
  explicit SongHistoryController(
      std::function<void(std::string_view text, bool interrupt)> speak = {});

  // Called as the dialog opens: keeps the desktop facilities and reads the
  // history, newest first, selecting the first line.
  void Open(SongHistoryDesktop desktop);
  // Called as the dialog closes: forgets the facilities it lent.
  void Close();

  static Texts DialogTexts();

  const std::vector<SongHistoryRow>& Entries() const { return entries_; }
  std::vector<std::string> LineTexts() const;

  // -1 when nothing is selected. Out-of-range lines select nothing.
  int Selection() const { return selection_; }
  void Select(int line);

  // Copies the selected entry's title, exactly as stored, and speaks "Song
  // copied". False without a selection, for an empty title, or when the
  // clipboard refused it.
  bool CopySelected();
  // Asks "Clear all song history?"; on Yes empties the history and the list.
  // True when it was cleared.
  bool ClearAfterConfirmation();

  KeyResult HandleListKey(ListKey key);

 private:
  void Refill();
  void Announce(std::string_view text) const;

  std::function<void(std::string_view, bool)> speak_;
  SongHistoryDesktop desktop_;
  std::vector<SongHistoryRow> entries_;
  int selection_ = -1;
};

}  // namespace harkwell
