// Track announcements and the now-playing text.
#include "player/now_playing.h"

#include "media/id3v1_reader.h"
#include "media/tag_lookup.h"
#include "support/file_name.h"

namespace harkwell {
namespace {

// An item without an ID3v1 block gives default-constructed fields, which the callers treat as
// missing values.
Id3v1Fields Id3v1Of(const TagSource& tags) {
  const std::optional<std::string> block = tags.Block(tag_block::kId3v1);
  return block ? ReadId3v1(*block) : Id3v1Fields{};
}

// Both present gives "artist - title"; otherwise whichever is non-empty; with both empty the
// result is empty.
std::string ArtistAndTitle(const std::string& artist, const std::string& title) {
  if (!artist.empty() && !title.empty()) return artist + " - " + title;
  return title.empty() ? artist : title;
}

}  // namespace

// ID3v1 is consulted only when TITLE is empty. For example, with no TITLE, ARTIST "X" and ID3v1
// title "Y", the result is "X - Y". With no title at all, the file name is used even when an
// artist exists.
std::string TrackAnnouncement(const TagSource& tags, std::string_view location) {
  if (std::string streamTitle = StreamTitle(tags); !streamTitle.empty()) return streamTitle;
  std::string title = GetTag(tags, "TITLE");
  std::string artist = GetTag(tags, "ARTIST");
  if (title.empty()) {
    const Id3v1Fields id3v1 = Id3v1Of(tags);
    title = id3v1.title;
    if (artist.empty()) artist = id3v1.artist;
  }
  if (!title.empty() && !artist.empty()) return artist + " - " + title;
  if (!title.empty()) return title;
  return std::string(FileNamePart(location));
}

// Unlike TrackAnnouncement, each missing field falls back to ID3v1 on its own, and there is no
// file name fallback.
std::string NowPlayingText(const TagSource& tags) {
  if (std::string streamTitle = StreamTitle(tags); !streamTitle.empty()) return streamTitle;
  std::string title = GetTag(tags, "TITLE");
  std::string artist = GetTag(tags, "ARTIST");
  if (title.empty() || artist.empty()) {
    const Id3v1Fields id3v1 = Id3v1Of(tags);
    if (title.empty()) title = id3v1.title;
    if (artist.empty()) artist = id3v1.artist;
  }
  return ArtistAndTitle(artist, title);
}

}  // namespace harkwell
