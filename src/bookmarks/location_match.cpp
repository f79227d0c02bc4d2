// Location comparison for bookmarks: exact, or case-blind for Windows paths.
#include "bookmarks/location_match.h"

#include <algorithm>

namespace harkwell {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsWindowsStylePath(std::string_view location) {
  if (location.size() >= 3 && IsAsciiLetter(location[0]) && location[1] == ':' &&
      (location[2] == '\\' || location[2] == '/')) {
    return true;
  }
  return location.size() >= 3 && location[0] == '\\' && location[1] == '\\';
}

bool SameLocation(std::string_view first, std::string_view second) {
  if (first == second) return true;
  // On Linux /music/A.mp3 and /music/a.mp3 are two files: only Windows paths
  // fold case.
  if (first.size() != second.size() || !IsWindowsStylePath(first) || !IsWindowsStylePath(second)) {
    return false;
  }
  return std::equal(first.begin(), first.end(), second.begin(),
                    [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

}  // namespace harkwell
