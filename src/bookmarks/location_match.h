// Whether a bookmark's location names the same media as a queue entry.
// Linux paths and URLs match byte for byte; Windows paths kept as text from
// a playlist written on Windows match without regard to ASCII case, as they
// would on the file system they came from.
#pragma once

#include <string_view>

namespace harkwell {

// "C:\..." or "C:/..." (a drive letter) or "\\server\..." (a network share).
bool IsWindowsStylePath(std::string_view location);

bool SameLocation(std::string_view first, std::string_view second);

}  // namespace harkwell
