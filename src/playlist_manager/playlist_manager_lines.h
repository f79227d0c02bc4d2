// The lines the playlist manager shows: "%d. %s", the 1-based position and the
// entry's file name, one per queue entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// A line holds at most this many characters (a 512-character buffer with its
// terminator); longer lines are cut.
inline constexpr std::size_t kPlaylistManagerLineMaxCharacters = 511;

// The text after the last '/' or '\' of `location`; the whole location when
// it has neither, or when nothing follows the last one ("http://host/").
std::string_view LocationDisplayName(std::string_view location);

// The line of the entry at 0-based `index`. Bytes that are not UTF-8 show as
// U+FFFD and control characters as spaces, so every name reads as one line.
std::string PlaylistManagerLine(int index, std::string_view location);

std::vector<std::string> PlaylistManagerLines(const std::vector<std::string>& locations);

}  // namespace harkwell
