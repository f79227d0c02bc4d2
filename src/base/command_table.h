// The command set as data: which numbers exist and who owns them, the keys
// that send them (first match wins), the menu bar and the hotkey actions.
// The menu, the key handling and the dispatcher are loops over these tables.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace harkwell {

enum Modifier : unsigned { kNoModifier = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

// Keys are their character (upper-case letters, digits, punctuation) or one of these.
enum SpecialKey : int {
  kKeySpace = 0x100,
  kKeyLeft,
  kKeyRight,
  kKeyUp,
  kKeyDown,
  kKeyHome,
  kKeyEnd,
  kKeyBackspace,
  kKeyF11,
};

struct KeyBinding {
  unsigned modifiers;
  int key;
  int command;
};

struct CommandInfo {
  int first;  // a single command, or the first of a range
  int last;
  std::string_view owner;  // the subsystem folder that implements it
  std::string_view action;
};

enum class MenuItemKind { Command, CheckCommand, Separator, RecentFiles };

struct MenuItem {
  MenuItemKind kind;
  int command;
  std::string_view text;  // the English text, which is also its catalogue key
};

struct MenuPopup {
  std::string_view title;
  std::vector<MenuItem> items;
};

struct HotkeyAction {
  int command;
  std::string_view name;
};

std::span<const CommandInfo> CommandTable();
std::span<const KeyBinding> KeyBindings();
const std::vector<MenuPopup>& MainMenu();
std::span<const HotkeyAction> HotkeyActions();

// The command a key sends to the main window, or 0 when the key is not bound.
int CommandForKey(unsigned modifiers, int key);
// The command table's row for a number, or nullptr for an unknown number.
const CommandInfo* FindCommand(int command);

}  // namespace harkwell
