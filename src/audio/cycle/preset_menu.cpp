// Building the preset menu items and carrying out the commands they send.
#include "audio/cycle/preset_menu.h"

#include <algorithm>
#include <cstddef>

#include "audio/cycle/effect_presets.h"
#include "audio/cycle/preset_name.h"
#include "i18n/localize.h"

namespace harkwell::audio {

namespace {
namespace pc = preset_command;
using Kind = PresetMenuItem::Kind;

// Doubles each "&" and turns tabs into spaces, so "A&B\tC" becomes "A&&B C".
std::string MenuLabel(std::string_view name) {
  std::string label;
  for (char c : name) {
    if (c == '&') label += '&';
    label += c == '\t' ? ' ' : c;
  }
  return label;
}

// The name at `index` of the current list, or empty when the menu was stale.
std::string ListedName(const IniFile& ini, int index) {
  // The list is read again at command time, so the index is resolved against the list as it is
  // now.
  const std::vector<std::string> names = ListPresets(ini);
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return {};
  return names[static_cast<std::size_t>(index)];
}
}  // namespace

// Load and delete commands share the index i, e.g. the third name gets 7002 to load and 7102 to
// delete; names past the limit get no items.
std::vector<PresetMenuItem> BuildPresetMenu(const std::vector<std::string>& names) {
  std::vector<PresetMenuItem> menu;
  if (names.empty()) {
    menu.push_back({Kind::kDisabled, 0, Localize("(No presets saved)")});
  } else {
    // At most kMenuLimit names are shown, keeping every command inside the ranges
    // HandlePresetCommand accepts.
    const std::size_t shown = std::min(names.size(), static_cast<std::size_t>(pc::kMenuLimit));
    for (std::size_t i = 0; i < shown; ++i) {
      menu.push_back({Kind::kCommand, pc::kFirstLoad + static_cast<int>(i), MenuLabel(names[i])});
    }
    menu.push_back({Kind::kSeparator, 0, {}});
    menu.push_back({Kind::kSubmenuStart, 0, Localize("&Delete preset")});
    for (std::size_t i = 0; i < shown; ++i) {
      menu.push_back({Kind::kCommand, pc::kFirstDelete + static_cast<int>(i), MenuLabel(names[i])});
    }
    menu.push_back({Kind::kSubmenuEnd, 0, {}});
  }
  // The save item always comes last, whether or not presets exist.
  menu.push_back({Kind::kSeparator, 0, {}});
  menu.push_back({Kind::kCommand, pc::kSave, Localize("&Save current as new preset...")});
  return menu;
}

// Any command inside the load or delete ranges counts as handled, even when the index was stale or
// the operation failed; only success is spoken.
bool HandlePresetCommand(int command, IniFile& ini, EffectState& state) {
  if (command >= pc::kFirstLoad && command < pc::kFirstLoad + pc::kMenuLimit) {
    const std::string name = ListedName(ini, command - pc::kFirstLoad);
    if (!name.empty() && LoadPreset(ini, state, name)) state.Speak("Loaded preset " + name, true);
    return true;
  }
  if (command >= pc::kFirstDelete && command < pc::kFirstDelete + pc::kMenuLimit) {
    const std::string name = ListedName(ini, command - pc::kFirstDelete);
    if (!name.empty() && DeletePreset(ini, name)) state.Speak("Deleted preset " + name, true);
    return true;
  }
  return false;
}

// The typed text is cleaned before saving, and the spoken name is the cleaned one, not what was
// typed.
bool SaveTypedPreset(std::string_view typed, IniFile& ini, EffectState& state) {
  const std::string name = SanitizePresetName(typed);
  if (name.empty() || !SavePreset(ini, state, name)) return false;
  state.Speak(Localize("Saved preset") + " " + name, true);
  return true;
}

}  // namespace harkwell::audio
