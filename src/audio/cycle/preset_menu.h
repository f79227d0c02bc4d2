// The preset menu as plain data and the commands it sends: the UI layer only
// shows the items and passes the chosen command number back here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio/cycle/effect_state.h"
#include "settings/ini_file.h"

namespace harkwell::audio {

namespace preset_command {
inline constexpr int kShowMenu = 238;   // P
inline constexpr int kFirstLoad = 7000;  // 7000 + i loads preset i
inline constexpr int kFirstDelete = 7100;  // 7100 + i deletes preset i
inline constexpr int kSave = 7200;      // opens the save dialog
inline constexpr int kMenuLimit = 100;  // presets shown in the menu
}  // namespace preset_command

struct PresetMenuItem {
  enum class Kind {
    kCommand,        // a choosable item sending `command`
    kDisabled,       // a greyed item
    kSeparator,
    kSubmenuStart,   // the items up to the matching kSubmenuEnd form a submenu called `label`
    kSubmenuEnd,
  };
  Kind kind = Kind::kSeparator;
  int command = 0;
  // Menu text: localized texts keep their "&" mnemonics; in preset names "&"
  // is doubled and tabs become spaces so the toolkit shows them literally.
  std::string label;
};

// The menu for the current list: the first 100 names to load, a "Delete
// preset" submenu with the same names, and the save item; a greyed
// "(No presets saved)" item instead of the names when there are none.
std::vector<PresetMenuItem> BuildPresetMenu(const std::vector<std::string>& names);

// Runs a load (7000..7099) or delete (7100..7199) command against the list as
// it is now, speaking the result; an index past the list does nothing. False
// for any other command number.
bool HandlePresetCommand(int command, IniFile& ini, EffectState& state);

// What the save dialog does with the typed text on OK: cleans the name, saves
// the preset and speaks "Saved preset <name>". False, silently, when the
// cleaned name is empty or the preset could not be saved.
bool SaveTypedPreset(std::string_view typed, IniFile& ini, EffectState& state);

}  // namespace harkwell::audio
