// Reading and writing the Presets list and the Preset_ sections. The list is
// read from the entries actually present, so a damaged Count in the file can
// neither hang the program nor invent names.
#include "audio/cycle/effect_presets.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <utility>

#include "audio/cycle/preset_name.h"
#include "audio/effects/effect_parameters.h"
#include "settings/number_text.h"

namespace harkwell::audio {

namespace {
namespace ep = effect_parameter;

// The preset names are kept in this section as Count plus Name0, Name1 and so on. Each preset's
// values go in a section named with kSectionPrefix followed by its name.
constexpr std::string_view kListSection = "Presets";
constexpr std::string_view kSectionPrefix = "Preset_";
// One more than the name limit, used as the buffer size when a listed name is read back.
constexpr std::size_t kNameBufferChars = kPresetNameMaxCharacters + 1;
constexpr std::size_t kParameterBufferChars = 64;

// The preset name "Rock" is stored in section "Preset_Rock".
std::string SectionOf(std::string_view name) { return std::string(kSectionPrefix) + std::string(name); }

// Numbered("Name", 3) gives "Name3".
std::string Numbered(std::string_view key, std::size_t number) { return std::string(key) + std::to_string(number); }

const char* Flag(bool on) { return on ? "1" : "0"; }

// Only A to Z are folded; every other byte must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Sections and keys match without regard to ASCII case, so two names that
// differ only so would share one section; the list treats them as one name.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// The n of a key "Name<n>" as the profile functions would look it up
// (no sign, no leading zeros), or nothing.
std::optional<std::size_t> NameIndex(std::string_view key) {
  constexpr std::string_view kPrefix = "Name";
  // A bare "Name" has no digits and is rejected; "name5" matches because the prefix ignores case.
  if (key.size() <= kPrefix.size() || !SameName(key.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
  const std::string_view digits = key.substr(kPrefix.size());
  // "Name0" gives 0, but "Name012" is rejected. from_chars on an unsigned type also rejects a
  // sign, so "Name-1" and "Name+1" fail.
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

// A missing Count reads as 0, which hides every Name key.
int ListCount(const IniFile& ini) { return ini.GetInt(kListSection, "Count", 0); }

double ReadReal(const IniFile& ini, std::string_view section, std::string_view key, std::string_view fallback) {
  // The fallback text is parsed the same way as stored text when the key is missing.
  return ParseLeadingReal(ini.GetString(section, key, fallback, kParameterBufferChars));
}

bool ReadFlag(const IniFile& ini, std::string_view section, std::string_view key, bool current) {
  // Any nonzero number counts as on. A missing key keeps the current state.
  return ini.GetInt(section, key, current ? 1 : 0) != 0;
}
}  // namespace

std::vector<std::string> ListPresets(const IniFile& ini) {
  // Only keys with an index below Count are kept, and empty values are dropped. With Count=3,
  // Name0=A, Name2=C and Name5=X, the list is [A, C].
  const auto count = static_cast<std::size_t>(ListCount(ini));
  std::vector<std::pair<std::size_t, std::string>> numbered;
  for (const auto& [key, rawValue] : ini.SectionEntries(kListSection)) {
    const auto index = NameIndex(key);
    if (!index || *index >= count) continue;
    std::string name = IniFile::ValueAsText(rawValue, kNameBufferChars);
    if (!name.empty()) numbered.emplace_back(*index, std::move(name));
  }
  // Names are ordered by index, with gaps closed, whatever order the keys appear in the section.
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  names.reserve(numbered.size());
  for (auto& entry : numbered) names.push_back(std::move(entry.second));
  return names;
}

bool WritePresetList(IniFile& ini, const std::vector<std::string>& names) {
  const auto oldCount = static_cast<std::size_t>(ListCount(ini));
  for (const auto& entry : ini.SectionEntries(kListSection)) {
    const auto index = NameIndex(entry.first);
    // Only keys that ListPresets would have read are removed. Name keys at or above the old Count
    // stay in the file.
    if (index && *index < oldCount) ini.RemoveKey(kListSection, entry.first);
  }
  bool written = ini.SetString(kListSection, "Count", std::to_string(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    // written is placed after the call, so every name is still written after an earlier failure.
    written = ini.SetString(kListSection, Numbered("Name", i), names[i]) && written;
  }
  return written;
}

bool SavePreset(IniFile& ini, const EffectState& state, std::string_view name) {
  // A name is refused when sanitizing would change it, because it then could not be found under
  // the same section.
  if (name.empty() || SanitizePresetName(name) != name) return false;
  const std::string section = SectionOf(name);
  const Settings& settings = state.settings();
  bool written = true;
  auto put = [&](std::string_view key, const std::string& value) {
    written = ini.SetString(section, key, value) && written;
  };
  for (std::size_t k = 0; k < kStreamEffectCount; ++k) put(Numbered("StreamEnabled", k), Flag(settings.streamEffectEnabled[k]));
  put("Pitch", FormatFixed(settings.pitchSemitones, 4));
  put("Tempo", FormatFixed(settings.tempoPercent, 4));
  put("Rate", FormatFixed(settings.rate, 4));
  put("ReverbAlgorithm", std::to_string(settings.reverbAlgorithm));
  for (int k = 0; k < kDspEffectCount; ++k) {
    put(Numbered("DSPEnabled", static_cast<std::size_t>(k)), Flag(state.IsDspEnabled(k)));
  }
  // Every parameter from pitch up to kCount - 1 is written with six decimals, whether or not its
  // effect is on.
  for (int id = ep::kPitch; id < ep::kCount; ++id) {
    put(Numbered("Param", static_cast<std::size_t>(id)), FormatFixed(state.GetEffectParameter(id), 6));
  }
  if (!written) return false;
  std::vector<std::string> names = ListPresets(ini);
  // An existing entry that differs only in ASCII case already names this section, so the list is
  // left as it is.
  const bool listed = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
  if (!listed) {
    names.emplace_back(name);
    if (!WritePresetList(ini, names)) return false;
  }
  return ini.Save();
}

bool LoadPreset(const IniFile& ini, EffectState& state, std::string_view name) {
  if (name.empty()) return false;
  const std::string section = SectionOf(name);
  // A preset counts as present only when its section has a Pitch key.
  if (!ini.Find(section, "Pitch")) return false;
  Settings& settings = state.settings();
  // Stored first, clamped; the parameter loop below applies them to the sound.
  settings.pitchSemitones = ClampEffectParameter(ep::kPitch, static_cast<float>(ReadReal(ini, section, "Pitch", "0")));
  settings.tempoPercent = ClampEffectParameter(ep::kTempo, static_cast<float>(ReadReal(ini, section, "Tempo", "0")));
  settings.rate = ClampEffectParameter(ep::kRate, static_cast<float>(ReadReal(ini, section, "Rate", "1")));
  for (int k = 0; k < kStreamEffectCount; ++k) {
    const std::string key = Numbered("StreamEnabled", static_cast<std::size_t>(k));
    state.SetStreamEffectEnabled(k, ReadFlag(ini, section, key, state.IsStreamEffectEnabled(k)));
  }
  // The algorithm is set before the DSP loop. DSP effect 0 is skipped there, so the reverb follows
  // the algorithm.
  state.SetReverbAlgorithm(ini.GetInt(section, "ReverbAlgorithm", state.ReverbAlgorithm()));
  // DSPEnabled0 is written for completeness; the reverb follows the algorithm.
  for (int k = 1; k < kDspEffectCount; ++k) {
    const std::string key = Numbered("DSPEnabled", static_cast<std::size_t>(k));
    state.SetDspEnabled(k, ReadFlag(ini, section, key, state.IsDspEnabled(k)));
  }
  for (int id = ep::kPitch; id < ep::kCount; ++id) {
    const std::string text = ini.GetString(section, Numbered("Param", static_cast<std::size_t>(id)), "", kParameterBufferChars);
    // A missing Param key keeps the current value. Stored text goes through SetEffectParameter,
    // which clamps it to the parameter's range.
    const float value = text.empty() ? state.GetEffectParameter(id) : static_cast<float>(ParseLeadingReal(text));
    state.SetEffectParameter(id, value);
  }
  return true;
}

bool DeletePreset(IniFile& ini, std::string_view name) {
  if (name.empty()) return false;
  const std::string section = SectionOf(name);
  // A hand-edited file may repeat the section; the next copy would otherwise
  // bring the deleted preset back.
  while (ini.HasSection(section)) ini.RemoveSection(section);
  std::vector<std::string> names = ListPresets(ini);
  const auto kept = std::remove_if(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
  // When the name is not listed, this returns false without saving, even though its sections were
  // already removed in memory.
  if (kept == names.end()) return false;
  names.erase(kept, names.end());
  // The shorter list is renumbered from Name0 and the file is saved only after it is written.
  return WritePresetList(ini, names) && ini.Save();
}

}  // namespace harkwell::audio
