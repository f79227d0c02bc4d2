// Tag text to UTF-8.
#include "media/text_encoding.h"

#include <cstdint>

#include "support/utf8.h"

namespace harkwell {
namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) {
    // Input ends at the first zero byte, as in a zero-terminated tag field.
    if (byte == '\0') break;
    AppendUtf8(out, static_cast<unsigned char>(byte));
  }
  return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unitAt = [&](std::size_t index) -> std::uint32_t {
    auto first = static_cast<unsigned char>(bytes[index]);
    auto second = static_cast<unsigned char>(bytes[index + 1]);
    return bigEndian ? (std::uint32_t{first} << 8 | second) : (std::uint32_t{second} << 8 | first);
  };
  std::string out;
  // An odd final byte belongs to no unit and is ignored.
  std::size_t unitCount = bytes.size() / 2;
  for (std::size_t i = 0; i < unitCount; ++i) {
    std::uint32_t unit = unitAt(i * 2);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < unitCount) {
      std::uint32_t low = unitAt((i + 1) * 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // E.g. D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A high surrogate without a following low one, also as the last unit, or a lone low surrogate
    // becomes U+FFFD.
    AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacementCharacter : unit);
  }
  return out;
}

std::string LegacyTextToUtf8(std::string_view bytes) {
  // Bytes for which Utf8CharacterCount is nonzero are returned untouched, zero bytes included;
  // only the ISO-8859-1 path stops at a zero byte.
  if (Utf8CharacterCount(bytes)) return std::string(bytes);
  return Latin1ToUtf8(bytes);
}

}  // namespace harkwell
