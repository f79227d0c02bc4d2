// The M3U / M3U8 writer behind the playlist manager's Save: the queue's
// locations as they are held, one per line, in UTF-8 with a byte-order mark.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// The file's whole content: the UTF-8 byte-order mark, "#EXTM3U", then every
// location in order, each line ending in CR LF. Locations are written exactly
// as held (never made relative), except the rare ones the M3U reader could not
// give back: a local path holding a line break, a NUL byte, trailing blanks or
// bytes that are not UTF-8 is written as a percent-encoded file:// URI, and a
// line break inside any other location is percent-encoded in place.
std::string FormatM3uPlaylist(const std::vector<std::string>& locations);

// One location as its playlist line (without the line end).
std::string M3uLineFor(std::string_view location);

// Writes the playlist to `path` through a temporary file beside it and a
// rename, so a failed write never destroys an existing playlist. A symbolic
// link is followed (the link stays); an existing file keeps its permissions,
// a new one gets the usual 0666 less the umask. False on any failure.
bool WriteM3uPlaylist(std::string_view path, const std::vector<std::string>& locations);

}  // namespace harkwell
