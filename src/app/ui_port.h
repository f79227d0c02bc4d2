// The core's only way to the desktop: messages to the user, the UI thread's
// queue and its timers. The wx program implements it; tests use a recording
// fake with a hand-pumped queue. Nothing here includes a UI toolkit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

enum class MessageIcon { Information, Warning, Error };

// One entry of a popup menu built at run time (device list, presets).
struct PopupMenuEntry {
  int command = 0;  // 0 makes a separator
  std::string text;
  bool checked = false;
  bool enabled = true;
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
  // Raises the main window (shows it when hidden, restores it when minimised).
  virtual void BringMainWindowToFront() = 0;
  // Shows a popup menu at the pointer over the main window (shown for the
  // time of the menu when it is hidden) and returns the chosen command, or 0.
  virtual int ShowPopupMenu(const std::vector<PopupMenuEntry>& entries) = 0;
  // Sets or clears the check mark of a menu item.
  virtual void SetMenuCheck(int command, bool checked) = 0;
  // Closes the main window; the destruction sequence follows.
  virtual void CloseMainWindow() = 0;
};

}  // namespace harkwell
