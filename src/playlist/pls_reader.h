// The PLS reader: keys "File1", "File2", ... (and their "TitleN") of the
// [playlist] section, read the way INI lookups read them, up to the first gap.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

inline constexpr int kMaxPlsEntries = 1000;
// A value is read into a buffer of 4,096 characters, terminator included.
inline constexpr std::size_t kMaxPlsValueCharacters = 4095;

// The values of File1.. in order, decoded to UTF-8 (UTF-8, else Windows-1252),
// stopping at the first number whose key is missing or empty. Section and key
// names match without regard to case; the first [playlist] section and the
// first occurrence of a key count. A value that cannot be decoded is skipped
// without ending the list.
std::vector<std::string> ParsePlsEntries(std::istream& in);

// A title is read like a value, into a buffer of 512 characters.
inline constexpr std::size_t kMaxPlsTitleCharacters = 511;

struct PlsItem {
  std::string file;
  std::string title;  // "TitleN" of the same number; empty when missing or unreadable
};

// As ParsePlsEntries, each value with its title.
std::vector<PlsItem> ParsePlsItems(std::istream& in);

// The locations of the playlist at `path`; empty when it cannot be read.
std::vector<std::string> ReadPls(std::string_view path);

}  // namespace harkwell
