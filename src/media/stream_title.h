// The "StreamTitle" of a Shoutcast/Icecast metadata packet and its split
// into artist and title, in every form stations send it.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

struct ArtistAndTitle {
  std::string artist;
  std::string title;
};

// The raw StreamTitle value of a metadata packet: StreamTitle='...'; (or up to
// the end, a final apostrophe dropped), else StreamTitle="...". Empty when
// the packet has neither.
std::string StreamTitleValue(std::string_view metadata);

// Artist and title of a StreamTitle value: `artist - text="title"`,
// `title="..." artist="..."`, `artist - title`, or the whole value as title.
ArtistAndTitle SplitStreamTitle(std::string_view value);

// "artist - title" when both are present, else whichever is, else empty.
std::string JoinArtistAndTitle(std::string_view artist, std::string_view title);

// StreamTitleValue, split and joined again: the title to announce.
std::string NormalizedStreamTitle(std::string_view metadata);

}  // namespace harkwell
