// The file name part of a queue location, for what is shown and spoken. On
// Linux only "/" separates folders: a backslash is part of a name. Locations
// written on Windows and kept as text ("C:\Music\a.mp3", "\\server\share\a.mp3")
// keep the rule they were written under: after the last backslash, else after
// the last slash.
#pragma once

#include <string_view>

namespace harkwell {

// A drive-letter path ("C:\", "C:/") or a UNC path ("\\server").
bool IsWindowsPath(std::string_view location);

// The text after the last separator; the whole text when there is none.
std::string_view FileNamePart(std::string_view location);

}  // namespace harkwell
