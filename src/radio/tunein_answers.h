// TuneIn's OPML search answer: the "audio" outlines are stations; links
// (categories, "more results") and texts ("No results") are not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "radio/station_result.h"

namespace harkwell {

struct ParsedOutlines {
  std::vector<StationResult> stations;
  bool wellFormed = false;  // false: the document broke off; stations before the fault are kept
};

// Each <outline type="audio"> at any depth gives: name "text", URL "URL",
// location "subtext", bitrate "bitrate" (leading digits), with their entities
// decoded. Names are also freed of the doubly escaped "&amp;", "&apos;" and
// "&quot;" TuneIn sends in some titles, and trimmed. Outlines without a name or
// a URL are left out.
ParsedOutlines ParseTuneInOutlines(std::string_view xml);

// TuneIn escapes some titles twice: "&amp;" is replaced until none is left,
// then "&apos;" and "&quot;".
std::string UnescapeTwiceEscapedName(std::string name);

}  // namespace harkwell
