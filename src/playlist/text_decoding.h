// Decoding of playlist text: lines are UTF-8 when they validate as such and
// Windows-1252 otherwise (the code page most playlists written on Windows use).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/utf8.h"

namespace harkwell {

// Windows-1252 to UTF-8; nothing when a byte is one of the five the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<std::string> Windows1252ToUtf8(std::string_view text);
// UTF-8 as it stands, else Windows-1252, else nothing (the line is skipped).
std::optional<std::string> DecodePlaylistText(std::string_view bytes);

// Characters (code points) of valid UTF-8 text.
std::size_t CountCharacters(std::string_view utf8);
// The first `maxCharacters` characters of valid UTF-8 text.
std::string_view KeepCharacters(std::string_view utf8, std::size_t maxCharacters);

}  // namespace harkwell
