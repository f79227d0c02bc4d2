// UTF-8 well-formedness for text that arrives from outside (files, servers,
// other programs): one checker for the whole program. Limits the program
// states in characters are counted here in Unicode code points.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

// Number of code points in `text`, or nothing when it is not well-formed UTF-8
// (stray continuation bytes, truncated or overlong sequences, surrogates, values
// above U+10FFFF).
std::optional<std::size_t> Utf8CharacterCount(std::string_view text);

// Length of the well-formed sequence at the start of `text`; 0 when it is
// empty or does not start with one.
std::size_t Utf8SequenceLength(std::string_view text);

bool IsValidUtf8(std::string_view text);

// Invalid UTF-8 sequences (from a damaged file, a foreign row, a server that
// lies about its encoding) become U+FFFD, one per byte that starts none, so
// that the rest of the program only ever sees well-formed text.
std::string RepairUtf8(std::string_view bytes);

// Appends `codePoint` (a Unicode scalar value) to `out` as UTF-8: the one
// encoder for every reader that decodes another encoding or an escape.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace harkwell
