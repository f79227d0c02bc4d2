// What the player says and shows about the item that plays: the announcement
// on a track change and the now-playing text of the window title.
#pragma once

#include <string>
#include <string_view>

#include "media/tag_source.h"

namespace harkwell {

// The stream title; else "artist - title" from the tags (an empty TITLE tag
// lets the ID3v1 title and artist stand in); else the title alone; else the
// location's file name part.
std::string TrackAnnouncement(const TagSource& tags, std::string_view location);

// The stream title, else artist and title from the tags (each falling back
// to its ID3v1 field) as "artist - title" or whichever exists; empty when
// neither is known.
std::string NowPlayingText(const TagSource& tags);

}  // namespace harkwell
