// Everything the Playlist Manager (dialog 930) does, without a toolkit: the
// list's lines, play, delete, move, paste, save and follow-playback over the
// shared play queue. The dialog only maps keys and shows what it is told.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_port.h"
#include "playlist/clipboard_media.h"
#include "playlist/play_queue.h"

namespace harkwell {

// Posted to the main window by PlayEntry when an entry becomes current; the
// open manager then moves its selection to that entry.
inline constexpr int kPlaylistFollowMessage = 1028;

// The dialog's minimum size (the window, frame included), in pixels.
inline constexpr int kPlaylistManagerMinimumWidth = 350;
inline constexpr int kPlaylistManagerMinimumHeight = 200;

// Selection and focus of the list, as line indices.
struct ListSelection {
  std::vector<int> selected;  // any order; lines outside the queue are ignored
  int focused = -1;           // -1 when no line has the focus
};

// What the controller needs from the dialog.
class PlaylistManagerView {
 public:
  virtual ~PlaylistManagerView() = default;
  // Replaces the list's lines, then selects exactly `selection.selected` and
  // focuses (and scrolls to) `selection.focused`.
  virtual void ShowLines(const std::vector<std::string>& lines, const ListSelection& selection) = 0;
  // Changes only the selection and the focus.
  virtual void ShowSelection(const ListSelection& selection) = 0;
  // Closes the dialog; its closing calls PlaylistManagerController::Closed.
  virtual void CloseView() = 0;
  // The Save dialog, owned by the manager: the chosen path with its playlist
  // extension, or nothing on Cancel.
  virtual std::optional<std::string> AskSavePath() = 0;
  // A message box owned by the manager.
  virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
};

// What the controller needs from the rest of the program.
struct PlaylistManagerHost {
  // PlayEntry(index, autoplay).
  std::function<void(int index, bool autoplay)> playEntry;
  // What the clipboard holds now (file list and text).
  std::function<ClipboardContents()> readClipboard;
  // The PlaylistFollow setting; on when not set.
  std::function<bool()> followPlayback;
  // Spoken feedback; the program-wide Speak when not set.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

class PlaylistManagerController {
 public:
  PlaylistManagerController(PlayQueue& queue, PlaylistManagerHost host);

  // The dialog has opened: it is registered as open and shown the queue with
  // the current entry selected.
  void Opened(PlaylistManagerView& view);
  // The dialog has closed (however it closed); follow messages are ignored again.
  void Closed();
  bool IsOpen() const { return view_ != nullptr; }

  // Enter or a double-click on `line`: plays it and closes the dialog.
  // Nothing happens when the line is not an entry.
  void Play(int line);
  // Delete: removes the selected entries and speaks how many. False when
  // nothing was selected.
  bool Delete(const ListSelection& selection);
  // Alt+Up / Alt+Down: moves the selected entries one place. False when
  // nothing moved, so the list handles the key as usual.
  bool MoveUp(const ListSelection& selection);
  bool MoveDown(const ListSelection& selection);
  // Ctrl+A.
  void SelectAll();
  // Ctrl+V: inserts the clipboard's media after the focused line (or at the
  // end) and speaks how many. False when the clipboard held none.
  bool Paste(const ListSelection& selection);
  // The Save button.
  void Save();
  // Message 1028: with PlaylistFollow on, the current entry becomes the only
  // selected and the focused line.
  void Follow();
  // The queue was changed by something other than the manager (a hand-over,
  // the Open command): the list is shown afresh.
  void QueueChanged();

  // The lines the list shows for the queue as it is now.
  std::vector<std::string> Lines() const;

 private:
  // Shows the queue's lines with `selection`; remembers what was shown.
  void Refill(const ListSelection& selection);
  // True, after showing the queue afresh, when it no longer matches the list:
  // the user's selection then names other entries and the key is dropped.
  bool RefreshIfStale(const ListSelection& selection);
  ListSelection SelectionOf(int line) const;
  void Announce(const std::string& text) const;
  int EntryCount() const { return static_cast<int>(queue_.entries.size()); }

  PlayQueue& queue_;
  PlaylistManagerHost host_;
  PlaylistManagerView* view_ = nullptr;
  std::vector<std::string> shownLines_;
};

// The Save dialog's filters, in order (index 0 preselected).
struct PlaylistSaveFilter {
  std::string_view label;
  std::string_view pattern;
  std::string_view extension;
};
inline constexpr PlaylistSaveFilter kPlaylistSaveFilters[] = {
    {"M3U Playlist (*.m3u)", "*.m3u", ".m3u"},
    {"M3U8 Playlist (*.m3u8)", "*.m3u8", ".m3u8"},
};
inline constexpr std::string_view kPlaylistSaveInitialName = "playlist.m3u";

// A chosen name without an extension gets the chosen filter's (".m3u" for an
// unknown filter); a name that has one keeps it.
std::string WithPlaylistExtension(std::string_view path, int filterIndex);

}  // namespace harkwell
