// Hiding to the tray and getting the window back, whatever the desktop offers.
#include "desktop/tray_module.h"

#include <string>
#include <utility>

#include "base/command_ids.h"
#include "i18n/localize.h"
#include "settings/settings_store.h"
#include "speech/speak.h"

namespace harkwell {

// Each route gives the command's id twice and a handler that ignores both of its arguments.
std::vector<CommandRoute> TrayModule::Commands() {
  return {
      {command::kHideToTray, command::kHideToTray, [this](int, std::intptr_t) { HideToTray(); }},
      {command::kTrayRestore, command::kTrayRestore, [this](int, std::intptr_t) { RestoreWindow(); }},
      {command::kToggleWindow, command::kToggleWindow, [this](int, std::intptr_t) { ToggleWindow(); }},
  };
}

// The icon's mouse reports come back through this message, which PostIconEvent posts, so
// OnIconEvent runs only after the wx handler that reported the click has returned.
std::vector<MessageRoute> TrayModule::Messages() {
  return {{message::kTrayIcon, [this](std::intptr_t wParam, std::intptr_t lParam) { OnIconEvent(wParam, lParam); }}};
}

// At the tray-icon stop stage the icon goes away; RemoveTrayIcon does nothing when no icon is up.
std::vector<StopStep> TrayModule::StopSteps() { return {{StopStage::kTrayIcon, [this] { RemoveTrayIcon(); }}}; }

void TrayModule::HideToTray() {
  // Before the main window exists, and after it went, there is nothing to hide.
  if (host_ == nullptr) return;
  if (!host_->TrayAvailable()) {
    // Hidden without an icon to click, the window could only come back by a
    // hotkey the user may not know: it is minimised, where Alt+Tab finds it.
    if (!host_->WindowMinimized()) host_->MinimizeWindow();
    // The flag makes the announcement once for the module's life, while each later Hide to Tray
    // still minimises silently.
    if (!toldNoTray_) {
      toldNoTray_ = true;
      Speak(Localize("No notification area on this desktop: the window was minimized instead."), true);
    }
    return;
  }
  // iconPresent_ keeps a repeated Hide to Tray from showing the icon again; it stays up until
  // RemoveTrayIcon.
  if (!iconPresent_) {
    host_->ShowIcon();
    iconPresent_ = true;
  }
  // The window is hidden only after the icon exists, so there is always an icon to bring it back.
  host_->HideWindow();
}

void TrayModule::RestoreWindow() {
  if (host_ != nullptr) host_->RestoreWindow();
}

void TrayModule::ToggleWindow() {
  if (host_ == nullptr) return;
  // A minimised window counts as not shown: toggling a window that is shown but minimised restores
  // it instead of hiding it.
  if (host_->WindowShown() && !host_->WindowMinimized()) {
    HideToTray();
  } else {
    RestoreWindow();
  }
}

void TrayModule::ShowTrayMenu() {
  // With no icon up there is no menu to open, for instance for a right click still queued after
  // RemoveTrayIcon.
  if (host_ != nullptr && iconPresent_) host_->ShowMenu(TrayMenu());
}

void TrayModule::RemoveTrayIcon() {
  if (!iconPresent_) return;
  // The flag is cleared before the host is asked, and even with no host, so a later HideToTray
  // shows the icon again.
  iconPresent_ = false;
  if (host_ != nullptr) host_->RemoveIcon();
}

void TrayModule::OnMinimized() {
  // With minimizeToTray off, the minimise stands as the user made it.
  if (services_.settings.Values().minimizeToTray) HideToTray();
}

std::vector<PopupMenuEntry> TrayModule::TrayMenu() const {
  const auto item = [](int command, std::string text) {
    PopupMenuEntry entry;
    entry.command = command;
    entry.text = std::move(text);
    return entry;
  };
  // A default entry serves as each separator in the list.
  const PopupMenuEntry separator;
  return {
      item(command::kTrayRestore, Localize("&Restore")),
      separator,
      item(command::kPlayPause, Localize("&Play/Pause")),
      item(command::kStop, Localize("&Stop")),
      item(command::kPrevious, Localize("P&revious")),
      item(command::kNext, Localize("&Next")),
      separator,
      item(command::kTrayExit, Localize("E&xit")),
  };
}

// wParam is always 1; OnIconEvent decides on lParam alone.
void TrayModule::PostIconEvent(std::intptr_t event) { services_.port.PostMessage(message::kTrayIcon, 1, event); }

// Posting the chosen command sends it through the same route as that command from anywhere else,
// once the menu has closed.
void TrayModule::PostMenuChoice(int command) { services_.port.PostCommand(command, 0); }

// Any other lParam is ignored.
void TrayModule::OnIconEvent(std::intptr_t, std::intptr_t lParam) {
  if (lParam == kTrayLeftDoubleClick) {
    RestoreWindow();
  } else if (lParam == kTrayRightButtonUp) {
    ShowTrayMenu();
  }
}

}  // namespace harkwell
