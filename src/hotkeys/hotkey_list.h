// The list of global hotkeys as the settings file holds it (section
// Hotkeys: Enabled, Count, Hotkey0.. as "modifiers,virtual key,action"),
// and the texts of its lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"

namespace harkwell {

inline constexpr const char* kHotkeysSection = "Hotkeys";

struct HotkeyRecord {
  int id = 0;              // registration identifier, for this run only
  unsigned modifiers = 0;  // hotkey_modifier bits
  unsigned virtualKey = 0;
  int action = 0;          // index into HotkeyActions()

  friend bool operator==(const HotkeyRecord&, const HotkeyRecord&) = default;
};

struct StoredHotkeys {
  bool enabled = true;
  std::vector<HotkeyRecord> records;  // ids not given yet (0)
};

// "3,118,34" → Ctrl+Alt, F7, action 34. Exactly three unsigned numbers with
// an action index 0..38; anything else is nothing.
std::optional<HotkeyRecord> ParseHotkeyValue(std::string_view text);
std::string HotkeyValue(const HotkeyRecord& record);

StoredHotkeys LoadHotkeys(const IniFile& ini);
// Replaces the section with Enabled, Count and one key per record, so keys
// of a longer list saved earlier do not linger.
void SaveHotkeys(IniFile& ini, bool enabled, const std::vector<HotkeyRecord>& records);

// "Ctrl+Alt+F7 - YouTube Search": the key text and the action's name.
std::string HotkeyLine(const HotkeyRecord& record);
// The action's name; empty for an index outside the table.
std::string_view HotkeyActionName(int action);
// The command of the action; 0 for an index outside the table.
int HotkeyActionCommand(int action);

}  // namespace harkwell
