// Episode descriptions, which feeds write as HTML or as plain text, made
// readable: a multi-line text for the description box and a one-line
// snippet for the episode list, and the episode list's line itself.
#pragma once

#include <string>
#include <string_view>

#include "podcasts/feed.h"

namespace harkwell {

inline constexpr std::size_t kSnippetCharacters = 150;

// Plain text with "\n" line breaks: paragraph ends and <br> become line
// breaks, other tags are dropped, entities decoded, at most one empty line
// in a row. An HTML description's own line wrapping is spacing, as in a
// browser; a plain-text description keeps its lines.
std::string DescriptionToText(std::string_view html);

// The description on one line, blanks collapsed, at most 150 characters
// (a longer one is cut to 147 characters and "...").
std::string DescriptionSnippet(std::string_view html);

// The short date of an RFC 822 date ("Mon, 01 Jan 2024 10:00:00 GMT" gives
// "01 Jan 2024"); empty when the date has no such form.
std::string ShortPublicationDate(std::string_view date);

// "Title (01 Jan 2024) - snippet", the date and the snippet when present.
std::string EpisodeLine(const Episode& episode);

}  // namespace harkwell
