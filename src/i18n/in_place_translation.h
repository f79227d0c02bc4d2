// The rule by which menus and dialogs whose texts were written in English are
// translated in place: toolkit-free, so the wx layer only walks its controls and
// applies what this returns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

// Longest text, in characters, that is read from a control or a window title.
inline constexpr std::size_t kControlTextLimitCharacters = 511;
// Longest menu item text, in characters, including its "\t" shortcut part.
inline constexpr std::size_t kMenuItemTextLimitCharacters = 255;
// Longest text, in UTF-8 bytes, that is looked up at all.
inline constexpr std::size_t kTranslatableTextLimitBytes = 1023;

// The text that should replace `currentText`, or nothing when it stays: an empty
// text, one over `limitCharacters` or kTranslatableTextLimitBytes (it would have
// been cut while read, and a cut text matches no key), one that is not
// well-formed UTF-8, and one whose lookup gives the same text all stay.
// Translating an already translated text therefore changes nothing.
std::optional<std::string> InPlaceTranslation(std::string_view currentText,
                                              std::size_t limitCharacters);

}  // namespace harkwell
