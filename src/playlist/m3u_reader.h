// The M3U / M3U8 reader: one location per line, comments and extended
// information skipped, each line decoded by itself (UTF-8, else Windows-1252).
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// Lines are read through a buffer of this size: a longer line is cut after
// 4,095 bytes and its rest read as a further line.
inline constexpr std::size_t kM3uLineBufferBytes = 4096;

// Calls `onEntry` with each usable line, trimmed and decoded to UTF-8, in file
// order. A leading UTF-8 byte-order mark is skipped; a NUL byte ends its line.
void ParseM3uEntries(std::istream& in, const std::function<void(std::string_view)>& onEntry);

// Calls `onLine` with every non-empty line, comments and extended information
// included, trimmed and decoded as above, in file order.
void ForEachM3uLine(std::istream& in, const std::function<void(std::string_view)>& onLine);

// The locations of the playlist at `path`; empty when it cannot be read.
std::vector<std::string> ReadM3u(std::string_view path);

}  // namespace harkwell
