// Command numbers as the ids of menu items. wx gives ids 4999..5999 stock
// meanings, and GTK adds a stock item's accelerator to any menu item with
// such an id (5001 is Close: a device named there read "Ctrl+W"); the
// commands numbered in that range (the device list, 5000..5099) travel
// through menus under ids moved out of it and come back as themselves.
#pragma once

namespace harkwell {

inline constexpr int kToolkitStockIdFirst = 4999;
inline constexpr int kToolkitStockIdLast = 5999;
// Far above every command number and below wx's own automatic ids.
inline constexpr int kMovedMenuIdShift = 20000;

constexpr int MenuIdOfCommand(int command) {
  const bool stock = command >= kToolkitStockIdFirst && command <= kToolkitStockIdLast;
  return stock ? command + kMovedMenuIdShift : command;
}

constexpr int CommandOfMenuId(int menuId) {
  const bool moved = menuId >= kToolkitStockIdFirst + kMovedMenuIdShift && menuId <= kToolkitStockIdLast + kMovedMenuIdShift;
  return moved ? menuId - kMovedMenuIdShift : menuId;
}

}  // namespace harkwell
