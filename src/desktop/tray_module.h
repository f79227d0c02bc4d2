// The tray icon and the main window's visibility: Hide to Tray (106),
// Restore (700), Toggle Window (702, a global hotkey's action), the tray
// icon's mouse events (message 1034), minimising to the tray, the tray menu
// and the icon's removal at shut-down. A window is never hidden with no way
// back: without a notification area it is minimised instead, and the user is
// told once.
#pragma once

#include <cstdint>
#include <vector>

#include "base/module.h"
#include "base/program_services.h"
#include "base/ui_port.h"
#include "desktop/tray_host.h"

namespace harkwell {

// lParam of message 1034, as the tray icon reports its mouse.
inline constexpr std::intptr_t kTrayLeftDoubleClick = 515;
inline constexpr std::intptr_t kTrayRightButtonUp = 517;

class TrayModule final : public Module {
 public:
  explicit TrayModule(ProgramServices& services) : services_(services) {}

  std::string_view Name() const override { return "desktop"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<MessageRoute> Messages() override;
  std::vector<StopStep> StopSteps() override;

  // The window layer; null until the main window exists and after it went.
  void AttachHost(TrayHost* host) { host_ = host; }

  void HideToTray();
  void RestoreWindow();
  void ToggleWindow();
  void ShowTrayMenu();
  void RemoveTrayIcon();
  // The user minimised the main window.
  void OnMinimized();
  // The tray menu: Restore, Play/Pause, Stop, Previous, Next, Exit.
  std::vector<PopupMenuEntry> TrayMenu() const;
  // The window layer's reports: a mouse event of the icon as message 1034,
  // a tray menu choice as its command.
  void PostIconEvent(std::intptr_t event);
  void PostMenuChoice(int command);

  bool IconPresent() const { return iconPresent_; }

 private:
  void OnIconEvent(std::intptr_t wParam, std::intptr_t lParam);

  ProgramServices& services_;
  TrayHost* host_ = nullptr;
  bool iconPresent_ = false;
  bool toldNoTray_ = false;
};

}  // namespace harkwell
