// The core's only way to the desktop: messages to the user, the UI thread's
// queue and its timers. The wx program implements it; tests use a recording
// fake with a hand-pumped queue. Nothing here includes a UI toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

enum class MessageIcon { Information, Warning, Error };

// One entry of a popup menu built at run time (device list, presets).
// A modal dialog with one text field: typed answers (Jump to Time, Open URL,
// a preset name) and read-only texts to read character by character (the
// tag dialog).
struct TextPrompt {
  int dialogId = 0;      // the design's dialog number, also its accessible id
  std::string caption;   // title bar
  std::string label;     // the field's visible label; empty for none
  std::string text;      // starts in the field, fully selected
  bool readOnly = false; // a viewer: multi-line, Enter or Escape closes it
  std::size_t maxLength = 0;  // characters; 0 = no limit
};

// A file or folder picker's question.
struct PickerRequest {
  std::string caption;
  std::string wildcard;  // "Audio files|*.mp3;*.ogg|All files|*"; empty = all
  bool multiple = false;
};

struct PopupMenuEntry {
  int command = 0;  // 0 makes a separator
  std::string text;
  bool checked = false;
  bool enabled = true;
  // Not empty: this entry is a submenu named `text` holding these entries.
  std::vector<PopupMenuEntry> submenu;
};

class UiPort {
 public:
  virtual ~UiPort() = default;

  // Modal message box owned by the main window.
  virtual void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
  // Modal Yes/No question; true for Yes.
  virtual bool AskYesNo(std::string_view text, std::string_view caption) = 0;

  // Thread-safe. Queues a window message (the numbers of the message table)
  // for the UI thread; it reaches Application::HandleMessage.
  virtual void PostMessage(int message, std::intptr_t wParam, std::intptr_t lParam) = 0;
  // Thread-safe. Queues a command as if it came from the menu or a key.
  virtual void PostCommand(int command, std::intptr_t lParam) = 0;
  // Thread-safe. Runs `task` on the UI thread, after what is already queued.
  virtual void CallOnUiThread(std::function<void()> task) = 0;

  // Starts, or restarts, the main window's timer `timerId`; it reaches
  // Application::HandleTimer on the UI thread.
  virtual void StartTimer(int timerId, int periodMs, bool oneShot) = 0;
  virtual void StopTimer(int timerId) = 0;
  // Milliseconds of a monotonic clock, 32-bit and wrapping like a tick count.
  virtual std::uint32_t TickCountMs() = 0;

  // Opens a document with the desktop's default application; false on failure.
  virtual bool OpenWithDesktop(const std::filesystem::path& document) = 0;
  // Opens an http or https address in the desktop's web browser; false for
  // any other address or when no browser starts.
  virtual bool OpenUrl(std::string_view url) = 0;
  // Raises the main window (shows it when hidden, restores it when minimised).
  virtual void BringMainWindowToFront() = 0;
  // Shows a popup menu at the pointer over the main window (shown for the
  // time of the menu when it is hidden) and returns the chosen command, or 0.
  virtual int ShowPopupMenu(const std::vector<PopupMenuEntry>& entries) = 0;
  // OK gives the field's text, Cancel (or Escape) nothing.
  virtual std::optional<std::string> AskText(const TextPrompt& prompt) = 0;
  // Chosen paths (UTF-8); empty when cancelled.
  virtual std::vector<std::string> AskOpenFiles(const PickerRequest& request) = 0;
  virtual std::optional<std::string> AskFolder(const PickerRequest& request) = 0;
  // Opens one of the program's own dialogs by its number (bookmarks, the
  // playlist manager...); the window layer knows how to build each.
  virtual void ShowDialog(int dialogId) = 0;

  // The clipboard: what a file manager copied (text/uri-list) and plain
  // text; nothing when it holds neither.
  virtual std::optional<std::string> ClipboardUriList() = 0;
  virtual std::optional<std::string> ClipboardText() = 0;
  virtual void SetClipboardText(std::string_view text) = 0;

  // The three parts of the status bar (time, volume, state) and the main
  // window's title; both also reach the screen reader.
  virtual void SetStatusTexts(const std::array<std::string, 3>& texts) = 0;
  virtual void SetWindowTitle(std::string_view title) = 0;

  // Sets or clears the check mark of a menu item.
  virtual void SetMenuCheck(int command, bool checked) = 0;
  // Closes the main window; the destruction sequence follows.
  virtual void CloseMainWindow() = 0;
  // A part the program cannot live without failed after the window was
  // shown (the sound output): the user is told the window could not be
  // created, and the program ends with a failure code.
  virtual void EndAfterStartFailure() = 0;
};

}  // namespace harkwell
