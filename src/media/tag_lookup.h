// The tag reader: one named value from whichever tag block holds it, the
// title of an internet stream, the station name and the ICY bitrate.
#pragma once

#include <string>
#include <string_view>

#include "media/tag_source.h"

namespace harkwell {

// UTF-8 value of the generic tag `name` ("TITLE", "ARTIST", "DATE", ...), the
// first non-empty one of: the list blocks (Vorbis, APE, MP4, WMA, RIFF INFO,
// Media Foundation, in that order), the ID3v2 frame the name maps to, then
// the stream's ICY or HTTP headers and metadata. Empty when absent.
std::string GetTag(const TagSource& source, std::string_view name);

// The stream metadata's title, normalised to "artist - title"; empty when the
// source has none.
std::string StreamTitle(const TagSource& source);

// The "icy-name" header of the ICY block, else of the HTTP block.
std::string StationName(const TagSource& source);

// The leading integer of the "icy-br" header (ICY block, else HTTP); 0 when
// absent or not a number.
int IcyBitrate(const TagSource& source);

}  // namespace harkwell
