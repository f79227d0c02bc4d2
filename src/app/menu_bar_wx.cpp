// Builds the main menu bar from the menu table.
#include "app/menu_bar_wx.h"

#include <string>

#include "app/menu_ids.h"
#include "base/command_table.h"

namespace harkwell {
namespace {

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// The Recent Files submenu starts with one grey "(Empty)" entry; it is
// rebuilt whenever a menu of the bar opens.
wxMenu* BuildRecentFilesMenu() {
  auto* recent = new wxMenu;
  recent->Append(wxID_ANY, "(Empty)")->Enable(false);
  return recent;
}

wxMenu* BuildPopup(const MenuPopup& popup) {
  auto* menu = new wxMenu;
  for (const MenuItem& item : popup.items) {
    switch (item.kind) {
      case MenuItemKind::Command: menu->Append(MenuIdOfCommand(item.command), FromUtf8(item.text)); break;
      case MenuItemKind::CheckCommand: menu->AppendCheckItem(MenuIdOfCommand(item.command), FromUtf8(item.text)); break;
      case MenuItemKind::Separator: menu->AppendSeparator(); break;
      case MenuItemKind::RecentFiles: menu->AppendSubMenu(BuildRecentFilesMenu(), FromUtf8(item.text)); break;
    }
  }
  return menu;
}

}  // namespace

wxMenuBar* BuildMenuBar() {
  auto* menuBar = new wxMenuBar;
  for (const MenuPopup& popup : MainMenu()) menuBar->Append(BuildPopup(popup), FromUtf8(popup.title));
  return menuBar;
}

}  // namespace harkwell
