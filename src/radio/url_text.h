// Small text rules the radio code shares: letter-case-blind comparisons of
// URL schemes, trimming, and which locations may reach the player.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// ASCII letters compared without regard to case; other bytes exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// Blanks (spaces, tabs, line breaks) removed at both ends.
std::string TrimmedText(std::string_view text);

// True for a well-formed "http://" or "https://" URL (the program's one rule,
// net::IsHttpUrl): the only URLs a directory, a playlist or an import may
// hand to the player.
bool IsHttpUrl(std::string_view url);

// Whether a queue entry is a network location ("http://", "https://",
// "ftp://", any letter case), as opposed to a file.
bool IsStreamLocation(std::string_view location);

}  // namespace harkwell
