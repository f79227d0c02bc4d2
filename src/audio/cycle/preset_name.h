// The rules a preset name obeys, applied to what the user typed in the save
// dialog: the name must work as an INI section and key value as it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harkwell::audio {

// The save dialog keeps at most this many characters (the list is read back
// with a 128-character buffer).
inline constexpr std::size_t kPresetNameMaxCharacters = 127;

// The first 127 characters, without leading or trailing spaces and tabs, with
// every line feed, carriage return, "=", "[" and "]" replaced by "_". An empty
// result means nothing is to be saved.
std::string SanitizePresetName(std::string_view typed);

}  // namespace harkwell::audio
