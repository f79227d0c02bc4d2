// The lenient feed reader: RSS items and Atom entries cut out of the text by
// their tags, without an XML parser, so broken feeds that strict parsers
// reject (undefined entities, bad nesting, unclosed last item) still give
// their episodes. Linear in the size of the document.
#pragma once

#include <string_view>

#include "podcasts/feed.h"

namespace harkwell {

// Reads `document` (UTF-8, see DecodeDocumentBytes). `feedUrl` is where it
// came from: relative links are resolved against it. An item becomes an
// episode when it has a playable http(s) enclosure; one without a title is
// named after its file.
Feed ReadFeed(std::string_view document, std::string_view feedUrl);

}  // namespace harkwell
