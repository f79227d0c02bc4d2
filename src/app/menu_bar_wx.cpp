// Builds the main menu bar from the menu table.
#include "app/menu_bar_wx.h"

#include <gtk/gtk.h>

#include <string>

#include "app/menu_ids.h"
#include "base/command_table.h"
#include "i18n/localize.h"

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

// The key GTK shows for a table text ending in a plain arrow key, or 0.
guint PlainArrowKey(std::string_view text) {
  const std::size_t tab = text.rfind('\t');
  if (tab == std::string_view::npos) return 0;
  const std::string_view key = text.substr(tab + 1);
  if (key == "Left") return GDK_KEY_Left;
  if (key == "Right") return GDK_KEY_Right;
  if (key == "Up") return GDK_KEY_Up;
  if (key == "Down") return GDK_KEY_Down;
  return 0;
}

}  // namespace

void LabelPlainKeyItems(wxMenuBar* menuBar) {
  if (menuBar == nullptr) return;
  for (const MenuPopup& popup : MainMenu()) {
    for (const MenuItem& entry : popup.items) {
      const guint key = PlainArrowKey(entry.text);
      if (key == 0) continue;
      wxMenuItem* item = menuBar->FindItem(MenuIdOfCommand(entry.command));
      if (item == nullptr) continue;
      item->SetItemLabel(FromUtf8(Localize(entry.text)));
      GtkWidget* widget = item->GetMenuItem();
      GtkWidget* label = widget != nullptr ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
      if (label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, static_cast<GdkModifierType>(0));
      }
    }
  }
}

wxMenuBar* BuildMenuBar() {
  auto* menuBar = new wxMenuBar;
  for (const MenuPopup& popup : MainMenu()) menuBar->Append(BuildPopup(popup), FromUtf8(popup.title));
  return menuBar;
}

}  // namespace harkwell
