// What the tray logic asks of the window layer: the notification-area icon
// and the main window's visibility. The wx program implements it over
// wxTaskBarIcon and the main frame; tests use a recording fake.
#pragma once

#include <vector>

#include "base/ui_port.h"

namespace harkwell {

class TrayHost {
 public:
  virtual ~TrayHost() = default;

  // A notification area is there to show the icon (a tray host owns the
  // desktop's tray selection). Stock GNOME has none.
  virtual bool TrayAvailable() = 0;
  virtual void ShowIcon() = 0;
  virtual void RemoveIcon() = 0;
  // Opens the tray menu at the pointer; a choice arrives as its command.
  virtual void ShowMenu(const std::vector<PopupMenuEntry>& entries) = 0;

  // Mapped on the screen, minimised or not.
  virtual bool WindowShown() = 0;
  virtual bool WindowMinimized() = 0;
  virtual void HideWindow() = 0;
  virtual void MinimizeWindow() = 0;
  // Shows the window, restores it when minimised and gives it the focus.
  virtual void RestoreWindow() = 0;
};

}  // namespace harkwell
