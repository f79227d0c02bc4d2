// Strict UTF-8 validation and the Windows-1252 fallback conversion.
#include "playlist/text_decoding.h"

#include <array>
#include <cstdint>

#include "support/utf8.h"

namespace harkwell {
namespace {

// Code points of bytes 0x80-0x9F; 0 marks the bytes Windows-1252 leaves undefined.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

// Each byte becomes one code point: bytes outside 0x80-0x9F stand for their own value, bytes
// inside it go through the table, and the first undefined byte rejects the whole text rather than
// being dropped.
std::optional<std::string> Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    char32_t codePoint = byte;
    if (byte >= 0x80 && byte <= 0x9F) {
      codePoint = kWindows1252High[byte - 0x80u];
      if (codePoint == 0) return std::nullopt;
    }
    AppendUtf8(out, codePoint);
  }
  return out;
}

std::optional<std::string> DecodePlaylistText(std::string_view bytes) {
  // Valid UTF-8 is kept even when the same bytes would also read as Windows-1252, so plain ASCII
  // comes back unchanged.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

// Counts every byte that is not a continuation byte (10xxxxxx); "é!" as C3 A9 21 counts 2.
std::size_t CountCharacters(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
  }
  return count;
}

// Cuts right before the lead byte of character maxCharacters + 1, so a multi-byte character is
// never split; with maxCharacters 2, "é!x" keeps C3 A9 21, and text with fewer characters comes
// back whole.
std::string_view KeepCharacters(std::string_view utf8, std::size_t maxCharacters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0u) != 0x80u) {
      if (count == maxCharacters) return utf8.substr(0, i);
      ++count;
    }
  }
  return utf8;
}

}  // namespace harkwell
