// Key files edited line by line, keeping what is not changed.
#include "platform/key_file_text.h"

namespace harkwell {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so lines ending in "\r\n" compare like
// plain ones; a line of blanks only gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// At least two characters, so "[]" counts as a header whose group name is empty.
bool IsGroupHeader(std::string_view line) {
  const std::string_view trimmed = Trimmed(line);
  return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

// Called only on lines IsGroupHeader accepted, which guarantees the two brackets that substr(1,
// size - 2) drops.
std::string_view GroupName(std::string_view line) {
  const std::string_view trimmed = Trimmed(line);
  return trimmed.substr(1, trimmed.size() - 2);
}

// The key of a "key=value" line (spaces around "=" allowed); nothing for a
// comment, a blank line or a header.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::string_view trimmed = Trimmed(line);
  // A line starting with '#' or '[' is never a key, even when it holds an '='.
  if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == '[') return std::nullopt;
  const auto equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trimmed(trimmed.substr(0, equals));
}

// Called only on lines KeyOf accepted, so the '=' exists. Blanks after it are skipped and trailing
// blanks were already trimmed, so "Exec = a b " gives "a b".
std::string_view ValueOf(std::string_view line) {
  const std::string_view trimmed = Trimmed(line);
  const auto equals = trimmed.find('=');
  const std::string_view value = trimmed.substr(equals + 1);
  const auto first = value.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : value.substr(first);
}

}  // namespace

// Splits on '\n' only. A last line without a newline is kept, and a final newline adds no empty
// line: "a\nb\n" and "a\nb" both give {"a", "b"}. Empty text gives no lines, and Text() then
// returns "".
KeyFileText::KeyFileText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines_.emplace_back(text.substr(start));
      break;
    }
    lines_.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string KeyFileText::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

// The first header with this name wins; a later group of the same name is never seen by Get, Set,
// Keys or Remove. The body runs to the next header or to the end of the file.
std::optional<KeyFileText::GroupLines> KeyFileText::FindGroup(std::string_view group) const {
  for (std::size_t index = 0; index < lines_.size(); ++index) {
    if (!IsGroupHeader(lines_[index]) || GroupName(lines_[index]) != group) continue;
    GroupLines found{index + 1, index + 1};
    while (found.end < lines_.size() && !IsGroupHeader(lines_[found.end])) ++found.end;
    return found;
  }
  return std::nullopt;
}

bool KeyFileText::HasGroup(std::string_view group) const { return FindGroup(group).has_value(); }

std::optional<std::string> KeyFileText::Get(std::string_view group, std::string_view key) const {
  const auto lines = FindGroup(group);
  if (!lines) return std::nullopt;
  // Stops at the first matching line, so a repeated key reads its first value.
  for (std::size_t index = lines->first; index < lines->end; ++index) {
    if (KeyOf(lines_[index]) == key) return std::string(ValueOf(lines_[index]));
  }
  return std::nullopt;
}

std::vector<std::string> KeyFileText::Keys(std::string_view group) const {
  std::vector<std::string> keys;
  const auto lines = FindGroup(group);
  if (!lines) return keys;
  for (std::size_t index = lines->first; index < lines->end; ++index) {
    if (const auto key = KeyOf(lines_[index])) keys.emplace_back(*key);
  }
  return keys;
}

void KeyFileText::Set(std::string_view group, std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  const auto lines = FindGroup(group);
  if (!lines) {
    // A blank line goes before the new group unless the file is empty or already ends in a blank
    // line.
    if (!lines_.empty() && !Trimmed(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(group) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  // Starts at the body's first line, so in a group with no keys the new line goes right after the
  // header. Comments and blank lines after the last key stay after it: with "[G]", "a=1", "" the
  // key goes between "a=1" and the blank line.
  std::size_t afterLastKey = lines->first;
  for (std::size_t index = lines->first; index < lines->end; ++index) {
    if (const auto existing = KeyOf(lines_[index])) {
      if (*existing == key) {
        // Only the first line of a repeated key is replaced; later copies stay.
        lines_[index] = std::move(line);
        return;
      }
      afterLastKey = index + 1;
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(afterLastKey), std::move(line));
}

void KeyFileText::Remove(std::string_view group, std::string_view key) {
  const auto lines = FindGroup(group);
  if (!lines) return;
  std::size_t end = lines->end;
  // After an erase, the index stays put because the next line has moved into that slot, and end
  // shrinks with the group. This removes every copy of the key without passing into the next
  // group.
  for (std::size_t index = lines->first; index < end;) {
    if (KeyOf(lines_[index]) == key) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
      --end;
    } else {
      ++index;
    }
  }
}

// The "<=" lets an empty value run once and yield nothing. "a; ;b;" gives {"a", "b"}: trimmed
// empty items are dropped.
std::vector<std::string> SplitKeyFileList(std::string_view value) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= value.size()) {
    const auto end = value.find(';', start);
    const std::string_view item =
        Trimmed(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!item.empty()) items.emplace_back(item);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return items;
}

// An empty list gives an empty string, which SetOrRemove callers never write because they remove
// the key instead.
std::string JoinKeyFileList(const std::vector<std::string>& items) {
  std::string value;
  for (const std::string& item : items) value += item + ";";
  return value;
}

}  // namespace harkwell
