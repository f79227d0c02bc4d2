// Header and list-entry lookups; both only ever look inside the block.
#include "media/header_lookup.h"

#include <algorithm>

#include "media/tag_text.h"

namespace harkwell {

std::string FindHeader(std::string_view block, std::string_view name) {
  // The bytes after the first zero are dropped, so no line past it can ever match.
  block = block.substr(0, block.find('\0'));
  while (!block.empty()) {
    std::size_t lineEnd = block.find('\n');
    std::string_view line = block.substr(0, lineEnd);
    block = lineEnd == std::string_view::npos ? std::string_view{} : block.substr(lineEnd + 1);
    // The colon must come right after the name. For the name "icy-name", the line "icy-name:
    // Radio\r" matches, while "icy-name : Radio" and "icy-names: x" do not.
    if (line.size() <= name.size() || line[name.size()] != ':') continue;
    if (!EqualsIgnoringCase(line.substr(0, name.size()), name)) continue;
    std::string_view value = line.substr(name.size() + 1);
    // When the value is all spaces, find_first_not_of gives npos, and min clamps that to the size,
    // so the value becomes empty. The first matching line wins.
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    return std::string(value.substr(0, value.find('\r')));
  }
  return {};
}

std::string FindListEntry(std::string_view block, std::string_view name) {
  // A zero byte at the start of what remains is an empty entry, which ends the list.
  while (!block.empty() && block.front() != '\0') {
    std::size_t entryEnd = block.find('\0');
    std::string_view entry = block.substr(0, entryEnd);
    block = entryEnd == std::string_view::npos ? std::string_view{} : block.substr(entryEnd + 1);
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        EqualsIgnoringCase(entry.substr(0, name.size()), name)) {
      // The value is everything after the first '=', so "TITLE=a=b" gives "a=b".
      return std::string(entry.substr(name.size() + 1));
    }
  }
  return {};
}

}  // namespace harkwell
