// UTF-8 checks for texts that arrive from outside the catalogue: limits the
// program states in characters are counted here in Unicode code points.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace harkwell {

// Number of code points in `text`, or nothing when it is not well-formed UTF-8
// (stray continuation bytes, truncated or overlong sequences, surrogates, values
// above U+10FFFF).
std::optional<std::size_t> Utf8CharacterCount(std::string_view text);

}  // namespace harkwell
