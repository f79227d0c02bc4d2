// Conversions of tag text to UTF-8: ISO-8859-1 bytes and UTF-16 units of
// either byte order, as ID3 tags store them.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// Each byte is the code point of the same value. Stops at the first zero byte.
std::string Latin1ToUtf8(std::string_view bytes);

// Pairs surrogates; a lone surrogate becomes U+FFFD and an odd last byte is
// dropped. Stops at the first zero unit.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Tag bytes of unknown encoding (ID3v1): kept when they are well-formed
// UTF-8, read as ISO-8859-1 otherwise, so the result is always UTF-8.
std::string LegacyTextToUtf8(std::string_view bytes);

}  // namespace harkwell
