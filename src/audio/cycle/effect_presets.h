// Effect presets: named snapshots of the effect state (which stream effects
// are in the cycle, pitch, tempo, rate, the reverb algorithm, the DSP switches
// and every DSP parameter; never the volume) kept in the settings file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio/cycle/effect_state.h"
#include "settings/ini_file.h"

namespace harkwell::audio {

// The names in list order, empty entries skipped.
std::vector<std::string> ListPresets(const IniFile& ini);
// Replaces the list in the document (not yet saved to disk). False when a
// name could not be written.
bool WritePresetList(IniFile& ini, const std::vector<std::string>& names);

// Writes the current state under `name` and adds the name to the list when it
// is new, then saves the file. False for an empty name, a name the save
// dialog would have changed, or a file that could not be written.
bool SavePreset(IniFile& ini, const EffectState& state, std::string_view name);
// Applies the preset through the same operations the keys use. False, with
// nothing changed, for an empty name or a preset without a Pitch key.
bool LoadPreset(const IniFile& ini, EffectState& state, std::string_view name);
// Removes the preset's section and every list entry of the name, then saves
// the file. False when the name was not listed or the file was not written.
bool DeletePreset(IniFile& ini, std::string_view name);

}  // namespace harkwell::audio
