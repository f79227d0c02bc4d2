// The UI port over wxWidgets: message boxes owned by the main window, the
// UI thread's event queue, the main window's timers and the desktop opener.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <map>
#include <memory>

#include "base/ui_port.h"

class wxMenu;

namespace harkwell {

class MainWindow;

class WxUiPort final : public UiPort {
 public:
  explicit WxUiPort(MainWindow& window);
  ~WxUiPort() override;

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
  bool AskYesNo(std::string_view text, std::string_view caption) override;
  void PostMessage(int message, std::intptr_t wParam, std::intptr_t lParam) override;
  void PostCommand(int command, std::intptr_t lParam) override;
  void CallOnUiThread(std::function<void()> task) override;
  void StartTimer(int timerId, int periodMs, bool oneShot) override;
  void StopTimer(int timerId) override;
  std::uint32_t TickCountMs() override;
  bool OpenWithDesktop(const std::filesystem::path& document) override;
  bool OpenUrl(std::string_view url) override;
  void BringMainWindowToFront() override;
  int ShowPopupMenu(const std::vector<PopupMenuEntry>& entries) override;
  void SetMenuCheck(int command, bool checked) override;
  void CloseMainWindow() override;
  void EndAfterStartFailure() override;
  std::optional<std::string> AskText(const TextPrompt& prompt) override;
  std::vector<std::string> AskOpenFiles(const PickerRequest& request) override;
  std::optional<std::string> AskFolder(const PickerRequest& request) override;
  void ShowDialog(int dialogId) override;
  std::optional<std::string> ClipboardUriList() override;
  std::optional<std::string> ClipboardText() override;
  void SetClipboardText(std::string_view text) override;
  void SetStatusTexts(const std::array<std::string, 3>& texts) override;
  void SetWindowTitle(std::string_view title) override;

  // The main window is closing: timers stop and later posts are dropped.
  void ForgetWindow();
  // What EndAfterStartFailure does beyond closing the window (the program's
  // exit code and message).
  void SetStartFailureHandler(std::function<void()> handler) { startFailure_ = std::move(handler); }
  // Closes the popup menu that is open, as Escape would; false when none is.
  // An ending session waits for its loop to return before the window goes.
  bool EndPopupMenu();

 private:
  MainWindow* window_;
  std::function<void()> startFailure_;
  wxMenu* openPopup_ = nullptr;
  std::map<int, std::unique_ptr<wxTimer>> timers_;
  // Cleared when the window goes: tasks still queued then are dropped. Shared
  // with the queued tasks, so it outlives the port.
  std::shared_ptr<std::atomic<bool>> windowAlive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace harkwell
