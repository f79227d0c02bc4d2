// Byte-level decoding of documents from other programs. UTF-16 and UTF-32
// are told by their byte order mark or by how the first characters "<?"
// are laid out in bytes; other legacy encodings go through the C library's
// iconv.
#include "podcasts/feed_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "podcasts/xml_text.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

enum class Wide { None, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

struct WideStart {
  Wide wide = Wide::None;
  std::size_t bomLength = 0;
};

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

WideStart DetectWide(std::string_view bytes) {
  using namespace std::string_view_literals;
  // The four-byte marks are tested before the two-byte ones, because a UTF-32 little-endian mark
  // begins with the UTF-16 little-endian mark. Without a mark, the layout of "<" or "<?" in
  // zero-padded units picks the width, and nothing is skipped.
  if (StartsWith(bytes, "\xFF\xFE\0\0"sv)) return {Wide::Utf32Le, 4};
  if (StartsWith(bytes, "\0\0\xFE\xFF"sv)) return {Wide::Utf32Be, 4};
  if (StartsWith(bytes, "\xFF\xFE"sv)) return {Wide::Utf16Le, 2};
  if (StartsWith(bytes, "\xFE\xFF"sv)) return {Wide::Utf16Be, 2};
  if (StartsWith(bytes, "<\0\0\0"sv)) return {Wide::Utf32Le, 0};
  if (StartsWith(bytes, "\0\0\0<"sv)) return {Wide::Utf32Be, 0};
  if (StartsWith(bytes, "<\0?\0"sv)) return {Wide::Utf16Le, 0};
  if (StartsWith(bytes, "\0<\0?"sv)) return {Wide::Utf16Be, 0};
  return {};
}

// Assembles one code unit of `width` bytes. Example: the bytes 3C 00 read little-endian with width
// 2 take byte 1 first, then byte 0, giving 0x003C.
std::uint32_t ReadUnit(std::string_view bytes, std::size_t at, std::size_t width, bool bigEndian) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[at + (bigEndian ? i : width - 1 - i)]);
    value = (value << 8) | byte;
  }
  return value;
}

void AppendDecoded(std::string& out, std::uint32_t value) {
  // A NUL unit is dropped. A lone surrogate or a value above 0x10FFFF becomes U+FFFD, so the
  // output stays valid UTF-8.
  if (value == 0) return;
  const bool scalar = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
  AppendUtf8(out, scalar ? static_cast<char32_t>(value) : kReplacement);
}

std::string WideToUtf8(std::string_view bytes, Wide wide) {
  const bool bigEndian = wide == Wide::Utf16Be || wide == Wide::Utf32Be;
  const std::size_t width = (wide == Wide::Utf32Le || wide == Wide::Utf32Be) ? 4 : 2;
  std::string out;
  out.reserve(bytes.size());
  // A trailing part unit (an odd byte in UTF-16) is ignored.
  for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
    std::uint32_t unit = ReadUnit(bytes, at, width, bigEndian);
    // A high surrogate followed by a low one combines into one code point. Example: D83D then DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired high surrogate goes on alone and
    // becomes U+FFFD.
    if (width == 2 && unit >= 0xD800 && unit <= 0xDBFF && at + 4 <= bytes.size()) {
      const std::uint32_t low = ReadUnit(bytes, at + 2, 2, bigEndian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    AppendDecoded(out, unit);
  }
  return out;
}

// Lowers ASCII only, so the result never depends on the C locale.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

bool IsWindows1252Label(std::string_view label) {
  constexpr std::array<std::string_view, 11> kLabels = {
      "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1",
      "us-ascii",   "ascii",     "windows-1252", "cp1252", "x-cp1252"};
  // ASCII and Latin-1 labels are read as Windows-1252 too; ASCII bytes decode the same either way.
  return std::find(kLabels.begin(), kLabels.end(), label) != kLabels.end();
}

bool IsUtf8Label(std::string_view label) { return label == "utf-8" || label == "utf8"; }

// A label iconv may be asked about: short and made of name characters only.
bool IsPlausibleLabel(std::string_view label) {
  // Expects a label that is already lower-cased; up to 40 name characters.
  return !label.empty() && label.size() <= 40 && std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
  });
}

std::optional<std::string> ConvertWithIconv(std::string_view bytes, const std::string& label) {
  iconv_t converter = iconv_open("UTF-8", label.c_str());
  // iconv_open fails for a label it does not know; the caller then falls back to repairing the raw
  // bytes.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() * 2);
  std::array<char, 16384> buffer{};
  char* input = const_cast<char*>(bytes.data());
  std::size_t inputLeft = bytes.size();
  while (inputLeft > 0) {
    char* output = buffer.data();
    std::size_t outputLeft = buffer.size();
    const std::size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
    // Output is flushed after every call, whether it succeeded, filled the buffer (E2BIG) or
    // stopped at a bad sequence.
    out.append(buffer.data(), buffer.size() - outputLeft);
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An invalid or truncated sequence: one replacement character, one byte on.
    AppendUtf8(out, kReplacement);
    ++input;
    --inputLeft;
    // The converter's shift state is reset after skipping a byte, so a stateful encoding starts
    // cleanly again.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return out;
}

std::string WithoutNul(std::string text) {
  // Scans first, so text without NUL is returned without being touched.
  if (text.find('\0') != std::string::npos) text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

}  // namespace

std::string LenientWindows1252ToUtf8(std::string_view bytes) {
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Only 0x80..0x9F go through the 32-entry table, indexed by byte - 0x80. Every other byte is
    // its own code point, as in Latin-1.
    if (byte >= 0x80 && byte < 0xA0) {
      AppendUtf8(out, kHigh[byte - 0x80]);
    } else {
      AppendUtf8(out, byte);
    }
  }
  return out;
}

std::string DeclaredEncoding(std::string_view bytes) {
  std::size_t start = 0;
  // Skips a UTF-8 byte order mark and leading whitespace before looking for "<?xml".
  if (StartsWith(bytes, "\xEF\xBB\xBF")) start = 3;
  while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\r' ||
                                  bytes[start] == '\n')) {
    ++start;
  }
  if (bytes.substr(start, 5) != "<?xml") return {};
  const std::size_t end = bytes.find("?>", start);
  // A declaration must close within 512 bytes; otherwise no encoding is read.
  if (end == std::string_view::npos || end - start > 512) return {};
  // The view ends at the '?' of "?>".
  const std::string_view declaration = bytes.substr(start, end - start + 1);
  const std::optional<std::string> encoding = AttributeValue(declaration, "encoding", true);
  return encoding ? Lower(TrimBlanks(*encoding)) : std::string();
}

std::string DecodeDocumentBytes(std::string&& bytes, std::string_view httpCharset) {
  const std::string_view view(bytes);
  // These are the same tests the view overload makes before returning valid UTF-8. Passing them,
  // the caller's string is moved out instead of copied.
  if (DetectWide(view).wide == Wide::None && !StartsWith(view, "\xEF\xBB\xBF") && IsValidUtf8(view)) {
    return WithoutNul(std::move(bytes));
  }
  return DecodeDocumentBytes(view, httpCharset);
}

std::string DecodeDocumentBytes(std::string_view bytes, std::string_view httpCharset) {
  const WideStart wide = DetectWide(bytes);
  // The byte order mark, if any, is skipped before decoding.
  if (wide.wide != Wide::None) return WideToUtf8(bytes.substr(wide.bomLength), wide.wide);
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return WithoutNul(std::string(bytes));
  std::string label = DeclaredEncoding(bytes);
  // The document's own declaration wins; the server's charset is used only when there is none.
  if (label.empty()) label = Lower(TrimBlanks(httpCharset));
  if (IsWindows1252Label(label)) return WithoutNul(LenientWindows1252ToUtf8(bytes));
  // A body labelled UTF-8 that failed validation, or an implausible label, skips iconv and gets
  // only repaired.
  if (!IsUtf8Label(label) && IsPlausibleLabel(label)) {
    if (std::optional<std::string> converted = ConvertWithIconv(bytes, label)) {
      return WithoutNul(RepairUtf8(*converted));
    }
  }
  return WithoutNul(RepairUtf8(bytes));
}

}  // namespace harkwell
