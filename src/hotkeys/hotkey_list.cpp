// Stored hotkeys: parsing, loading, saving and list lines.
#include "hotkeys/hotkey_list.h"

#include <cctype>
#include <charconv>
#include <map>

#include "base/command_table.h"
#include "hotkeys/virtual_keys.h"

namespace harkwell {
namespace {

// LoadHotkeys passes this to IniFile::ValueAsText as the limit on each HotkeyN value before the
// value is parsed.
constexpr std::size_t kValueChars = 64;  // the stored value is read into 64 characters

// An unsigned decimal number after optional blanks, as "%u" reads it; the
// last field, like scanf's, may be followed by anything.
std::optional<unsigned> ParseNumber(std::string_view text, bool last) {
  // Only spaces and tabs are skipped. An empty or all-blank field gives nothing, so "1,,34" fails
  // on its middle field.
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  unsigned value = 0;
  // from_chars accepts no sign here, so "-1" and "+1" fail. A number beyond the unsigned range
  // reports result_out_of_range and also gives nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  // A field before a comma must end exactly at that comma, so "3 ,118,34" fails on the blank after
  // 3. The last field may carry trailing text: "34 x" reads as 34.
  if (!last && end != text.data() + text.size()) return std::nullopt;
  return value;
}

// n for a key named "Hotkey<n>" (names are case-insensitive, and n is
// written the way "%d" writes it).
std::optional<int> HotkeyKeyIndex(std::string_view name) {
  constexpr std::string_view kPrefix = "hotkey";
  // At least one character must follow the prefix, so "Hotkey" alone is not an index.
  if (name.size() <= kPrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kPrefix[i]) return std::nullopt;
  }
  const std::string_view digits = name.substr(kPrefix.size());
  // Leading zeros are refused, so "Hotkey01" is not index 1; only the form SaveHotkeys writes
  // counts. "Hotkey0" passes because its digits are one character.
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  int index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // from_chars for int takes a minus sign, so "Hotkey-1" parses as -1 and is refused by the sign
  // test. Trailing text such as "Hotkey2x" fails the end test.
  if (error != std::errc() || end != digits.data() + digits.size() || index < 0) return std::nullopt;
  return index;
}

}  // namespace

std::optional<HotkeyRecord> ParseHotkeyValue(std::string_view text) {
  unsigned numbers[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The first two fields end at the next comma, and the third takes the rest. For "3,118,34,5"
    // the third field is "34,5", and ParseNumber reads 34 from it.
    const std::size_t comma = i < 2 ? text.find(',') : std::string_view::npos;
    if (i < 2 && comma == std::string_view::npos) return std::nullopt;
    const std::optional<unsigned> number = ParseNumber(text.substr(0, comma), i == 2);
    if (!number) return std::nullopt;
    numbers[i] = *number;
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  // An action outside HotkeyActions() refuses the whole value. The id stays 0 for the caller to
  // assign.
  if (numbers[2] >= HotkeyActions().size()) return std::nullopt;
  return HotkeyRecord{0, numbers[0], numbers[1], static_cast<int>(numbers[2])};
}

std::string HotkeyValue(const HotkeyRecord& record) {
  return std::to_string(record.modifiers) + "," + std::to_string(record.virtualKey) + "," +
         std::to_string(record.action);
}

StoredHotkeys LoadHotkeys(const IniFile& ini) {
  StoredHotkeys stored;
  // A missing Enabled key means enabled, and any nonzero number enables.
  stored.enabled = ini.GetInt(kHotkeysSection, "Enabled", 1) != 0;
  const int count = ini.GetInt(kHotkeysSection, "Count", 0);
  // Walking the section's keys rather than Hotkey0..Count-1 keeps a damaged
  // Count of two billion from stalling the start.
  std::map<int, std::string> values;
  for (const auto& [name, raw] : ini.SectionEntries(kHotkeysSection)) {
    const std::optional<int> index = HotkeyKeyIndex(name);
    // Keys at or past Count are dropped. The map orders by index, so records keep index order
    // whatever order the file holds. Gaps close up: with Count 3, Hotkey0 and Hotkey2 give two
    // records. Of two names that differ only in case, emplace keeps the first one seen.
    if (index && *index < count) values.emplace(*index, IniFile::ValueAsText(raw, kValueChars));
  }
  for (const auto& [index, value] : values) {
    // A value that does not parse is skipped silently, so the records after it move up one place.
    if (auto record = ParseHotkeyValue(value)) stored.records.push_back(*record);
  }
  return stored;
}

void SaveHotkeys(IniFile& ini, bool enabled, const std::vector<HotkeyRecord>& records) {
  IniFile::Entries entries;
  entries.emplace_back("Enabled", enabled ? "1" : "0");
  // Count is records.size(), and the keys run Hotkey0..Hotkey(size-1), which is exactly what
  // LoadHotkeys reads back.
  entries.emplace_back("Count", std::to_string(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    entries.emplace_back("Hotkey" + std::to_string(i), HotkeyValue(records[i]));
  }
  ini.ReplaceSection(kHotkeysSection, entries);
}

std::string_view HotkeyActionName(int action) {
  const auto actions = HotkeyActions();
  if (action < 0 || static_cast<std::size_t>(action) >= actions.size()) return {};
  return actions[static_cast<std::size_t>(action)].name;
}

int HotkeyActionCommand(int action) {
  const auto actions = HotkeyActions();
  if (action < 0 || static_cast<std::size_t>(action) >= actions.size()) return 0;
  return actions[static_cast<std::size_t>(action)].command;
}

std::string HotkeyLine(const HotkeyRecord& record) {
  // An action index outside the table gives an empty name, so the line ends in " - ".
  return HotkeyText(record.modifiers, record.virtualKey) + " - " + std::string(HotkeyActionName(record.action));
}

}  // namespace harkwell
