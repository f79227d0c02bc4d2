// The file name part of a queue location.
#include "support/file_name.h"

namespace harkwell {

bool IsWindowsPath(std::string_view location) {
  const bool driveLetter = location.size() >= 3 &&
                           ((location[0] >= 'A' && location[0] <= 'Z') || (location[0] >= 'a' && location[0] <= 'z')) &&
                           location[1] == ':' && (location[2] == '\\' || location[2] == '/');
  return driveLetter || location.starts_with("\\\\");
}

std::string_view FileNamePart(std::string_view location) {
  std::size_t cut = std::string_view::npos;
  // A Windows location keeps the rule it was written under: after the last
  // backslash, else after the last slash.
  if (IsWindowsPath(location)) cut = location.rfind('\\');
  if (cut == std::string_view::npos) cut = location.rfind('/');
  return cut == std::string_view::npos ? location : location.substr(cut + 1);
}

}  // namespace harkwell
