// UTF-8 well-formedness and code point counting, following the byte ranges of
// the Unicode standard's table of well-formed sequences.
#include "support/utf8.h"

#include <cstdint>

namespace harkwell {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// Length of the well-formed sequence starting at text[index], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t index) {
  // Past the end counts as no sequence, which also covers an empty view.
  if (index >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[index]);
  std::size_t length = 0;
  // For leads other than E0, ED, F0 and F4 the second byte may be any of 0x80..0xBF, which is
  // exactly the continuation range. Narrowing that range for those four leads is what rules out
  // overlong forms, surrogates and values past U+10FFFF.
  unsigned char secondMin = 0x80;
  unsigned char secondMax = 0xBF;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because any two-byte form they start would encode a value below
  // 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;  // overlong
    if (lead == 0xED) secondMax = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;  // overlong
    if (lead == 0xF4) secondMax = 0x8F;  // above U+10FFFF
  } else {
    // Bytes 0x80..0xC1 and 0xF5..0xFF never start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text is rejected. Since index < size here, the
  // subtraction cannot wrap.
  if (text.size() - index < length) return 0;
  const auto second = static_cast<unsigned char>(text[index + 1]);
  if (second < secondMin || second > secondMax) return 0;
  // Bytes after the second only need to be continuations. For example, E2 82 AC passes because
  // 0x82 is in range and 0xAC is a continuation, giving 3.
  for (std::size_t offset = 2; offset < length; ++offset) {
    if (!IsContinuation(static_cast<unsigned char>(text[index + offset]))) return 0;
  }
  return length;
}

}  // namespace

// Walks the text one sequence at a time and refuses all of it at the first bad one. For example,
// "a" followed by C3 A9 counts 2, and empty text counts 0 rather than nothing.
std::optional<std::size_t> Utf8CharacterCount(std::string_view text) {
  std::size_t characters = 0;
  std::size_t index = 0;
  while (index < text.size()) {
    const std::size_t length = SequenceLength(text, index);
    if (length == 0) return std::nullopt;
    index += length;
    ++characters;
  }
  return characters;
}

std::size_t Utf8SequenceLength(std::string_view text) { return SequenceLength(text, 0); }

bool IsValidUtf8(std::string_view text) { return Utf8CharacterCount(text).has_value(); }

std::string RepairUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  // Each replaced byte grows to three bytes, so some headroom is reserved.
  text.reserve(bytes.size() + 16);
  std::size_t index = 0;
  while (index < bytes.size()) {
    const std::size_t length = SequenceLength(bytes, index);
    // Only the offending byte is replaced, and scanning resumes at the next byte. For example, E2
    // 82 followed by "a" gives two U+FFFD and then "a": E2 fails because "a" is no continuation,
    // and 82 alone starts nothing.
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      ++index;
    } else {
      text.append(bytes.substr(index, length));
      index += length;
    }
  }
  return text;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  const auto value = static_cast<std::uint32_t>(codePoint);
  const auto byte = [](std::uint32_t bits) { return static_cast<char>(bits); };
  if (value < 0x80) {
    out += byte(value);
  } else if (value < 0x800) {
    // For example, U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += byte(0xC0 | (value >> 6));
    out += byte(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += byte(0xE0 | (value >> 12));
    out += byte(0x80 | ((value >> 6) & 0x3F));
    out += byte(0x80 | (value & 0x3F));
  } else {
    out += byte(0xF0 | (value >> 18));
    out += byte(0x80 | ((value >> 12) & 0x3F));
    out += byte(0x80 | ((value >> 6) & 0x3F));
    out += byte(0x80 | (value & 0x3F));
  }
}

}  // namespace harkwell
