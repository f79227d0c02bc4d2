// Reads PLS files line by line in bounded memory: only the [playlist] section's
// File keys are kept, and each line is capped far above any usable value.
#include "playlist/pls_reader.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "playlist/playlist_entry.h"
#include "playlist/playlist_file.h"
#include "playlist/text_decoding.h"

namespace harkwell {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Longest line kept; the rest of a longer line is dropped. A value is at most
// 4,095 characters of up to four bytes, so nothing usable is lost.
constexpr std::size_t kMaxPlsLineBytes = 64 * 1024;

struct Slot {
  bool present = false;  // the key was seen (first occurrence wins)
  std::optional<std::string> text;  // nothing when undecodable
};

bool ReadLine(std::streambuf& input, std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    const auto next = input.sbumpc();
    if (next == std::char_traits<char>::eof()) return any;
    any = true;
    const char c = std::char_traits<char>::to_char_type(next);
    if (c == '\n') return true;
    if (line.size() < kMaxPlsLineBytes) line += c;
  }
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  while (!text.empty() && kBlanks.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && kBlanks.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// The number of a "File%d" or "Title%d" key (1..1000), 0 for any other key.
// The number must be written as "%d" writes it: "File01" is a different key
// from "File1".
int KeyNumber(std::string_view key, std::string_view prefix) {
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 4 ||
      !EqualsIgnoringCase(key.substr(0, prefix.size()), prefix)) {
    return 0;
  }
  const std::string_view digits = key.substr(prefix.size());
  if (digits.front() == '0') return 0;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= kMaxPlsEntries ? number : 0;
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::optional<std::string> DecodeValue(std::string_view raw, std::size_t maxCharacters) {
  std::string_view value = StripQuotes(raw);
  value = value.substr(0, value.find('\0'));
  auto decoded = DecodePlaylistText(value);
  if (decoded) decoded->resize(KeepCharacters(*decoded, maxCharacters).size());
  return decoded;
}

struct Slots {
  std::vector<Slot> files = std::vector<Slot>(kMaxPlsEntries + 1);
  std::vector<Slot> titles = std::vector<Slot>(kMaxPlsEntries + 1);
};

void Keep(Slot& slot, std::string_view value, std::size_t maxCharacters) {
  if (slot.present) return;
  slot.present = true;
  slot.text = DecodeValue(value, maxCharacters);
}

enum class SectionState { Before, Inside, After };

// Feeds one line to the section/key state; returns false once the first
// [playlist] section has ended and nothing more can count.
bool TakeLine(std::string_view line, SectionState& state, Slots& slots) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return true;
  if (trimmed.front() == '[') {
    const std::string_view name = Trim(trimmed.substr(1, trimmed.find(']') - 1));
    if (state == SectionState::Inside) {
      state = SectionState::After;
      return false;
    }
    if (EqualsIgnoringCase(name, "playlist")) state = SectionState::Inside;
    return true;
  }
  const std::size_t equals = trimmed.find('=');
  if (state != SectionState::Inside || equals == std::string_view::npos) return true;
  const std::string_view key = Trim(trimmed.substr(0, equals));
  const std::string_view value = Trim(trimmed.substr(equals + 1));
  if (const int file = KeyNumber(key, "file"); file != 0) {
    Keep(slots.files[static_cast<std::size_t>(file)], value, kMaxPlsValueCharacters);
  } else if (const int title = KeyNumber(key, "title"); title != 0) {
    Keep(slots.titles[static_cast<std::size_t>(title)], value, kMaxPlsTitleCharacters);
  }
  return true;
}

}  // namespace

std::vector<PlsItem> ParsePlsItems(std::istream& in) {
  std::vector<PlsItem> items;
  std::streambuf* input = in.rdbuf();
  if (input == nullptr) return items;
  Slots slots;
  SectionState state = SectionState::Before;
  std::string line;
  bool first = true;
  while (ReadLine(*input, line)) {
    std::string_view view = line;
    if (first && view.substr(0, kUtf8Bom.size()) == kUtf8Bom) view.remove_prefix(kUtf8Bom.size());
    first = false;
    if (!TakeLine(view, state, slots)) break;
  }
  for (std::size_t number = 1; number <= static_cast<std::size_t>(kMaxPlsEntries); ++number) {
    const Slot& slot = slots.files[number];
    if (!slot.present || (slot.text && slot.text->empty())) break;
    if (slot.text) items.push_back({*slot.text, slots.titles[number].text.value_or(std::string())});
  }
  return items;
}

std::vector<std::string> ParsePlsEntries(std::istream& in) {
  std::vector<std::string> values;
  for (PlsItem& item : ParsePlsItems(in)) values.push_back(std::move(item.file));
  return values;
}

std::vector<std::string> ReadPls(std::string_view path) {
  std::vector<std::string> list;
  std::ifstream in;
  if (!OpenPlaylistForReading(path, in)) return list;
  const std::string folder = PlaylistFolderOf(path);
  for (const std::string& entry : ParsePlsEntries(in)) ResolvePlaylistEntry(entry, folder, list);
  return list;
}

}  // namespace harkwell
