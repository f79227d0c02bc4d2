// Lookup of a shown or spoken text by its English wording (the key): the current
// UI language's text, else the other language's, else the key itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harkwell {

// A key found in neither table is shown as itself only below this many
// characters; a longer one, or one that is not well-formed UTF-8, gives "".
inline constexpr std::size_t kLocalizeFallbackLimitCharacters = 512;

// UTF-8 display text for `key`. A key that is a format string ("%d") and in no
// table passes through unchanged. Safe on any thread once the catalogue is built.
std::string Localize(std::string_view key);

}  // namespace harkwell
