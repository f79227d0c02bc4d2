// ID3v2 frame walking and text decoding. The walk stops at padding (a zero
// identifier byte), a zero-size frame, or the first frame that would end past
// the tag's own size or the bytes actually present.
#include "media/id3v2_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "media/tag_text.h"
#include "media/text_encoding.h"

namespace harkwell {
namespace {

constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kFrameHeaderBytes = 10;

std::uint32_t Byte(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t offset) {
  return Byte(bytes, offset) << 24 | Byte(bytes, offset + 1) << 16 | Byte(bytes, offset + 2) << 8 |
         Byte(bytes, offset + 3);
}

std::uint32_t Synchsafe28(std::string_view bytes, std::size_t offset) {
  return (Byte(bytes, offset) & 0x7F) << 21 | (Byte(bytes, offset + 1) & 0x7F) << 14 |
         (Byte(bytes, offset + 2) & 0x7F) << 7 | (Byte(bytes, offset + 3) & 0x7F);
}

// The body of the first frame `frameId`, or nothing.
std::string_view FindFrameBody(std::string_view tag, std::string_view frameId) {
  if (tag.size() < kHeaderBytes || tag.substr(0, 3) != "ID3") return {};
  std::uint32_t version = Byte(tag, 3);
  // Version 2 has 6-byte frames with 3-letter names: read as ours they would
  // give garbage, not its text.
  if (version < 3) return {};
  std::size_t tagEnd = std::min<std::size_t>(kHeaderBytes + Synchsafe28(tag, 6), tag.size());
  std::size_t position = kHeaderBytes;
  if (Byte(tag, 5) & 0x40) {
    if (tagEnd < position + 4) return {};
    // Version 3 counts the extended header without its size field, version 4
    // (synchsafe) with it; skipping 4 more bytes there would lose the first frame.
    position += version >= 4 ? std::size_t{Synchsafe28(tag, position)} : std::size_t{BigEndian32(tag, position)} + 4;
  }
  while (position + kFrameHeaderBytes <= tagEnd) {
    if (tag[position] == '\0') break;
    std::size_t frameSize = version >= 4 ? Synchsafe28(tag, position + 4) : BigEndian32(tag, position + 4);
    if (frameSize == 0) break;
    std::size_t bodyStart = position + kFrameHeaderBytes;
    if (frameSize > tagEnd - bodyStart) break;
    if (tag.substr(position, 4) == frameId) return tag.substr(bodyStart, frameSize);
    position = bodyStart + frameSize;
  }
  return {};
}

// Skips the zero-terminated short description of a COMM frame, one zero byte
// or one zero 16-bit unit depending on the encoding.
std::string_view SkipDescription(std::string_view text, bool wideUnits) {
  std::size_t step = wideUnits ? 2 : 1;
  for (std::size_t i = 0; i + step <= text.size(); i += step) {
    if (text[i] == '\0' && (!wideUnits || text[i + 1] == '\0')) return text.substr(i + step);
  }
  return {};
}

}  // namespace

std::string DecodeId3v2Text(std::string_view body) {
  if (body.empty()) return {};
  std::string_view text = body.substr(1);
  switch (body[0]) {
    case 0:
      return Latin1ToUtf8(text);
    case 1: {
      bool bigEndian = text.size() >= 2 && Byte(text, 0) == 0xFE && Byte(text, 1) == 0xFF;
      bool hasMark = text.size() >= 2 && (bigEndian || (Byte(text, 0) == 0xFF && Byte(text, 1) == 0xFE));
      return Utf16ToUtf8(hasMark ? text.substr(2) : text, bigEndian);
    }
    case 2:
      return Utf16ToUtf8(text, true);
    case 3:
      // Taggers that mislabel Latin-1 text as UTF-8 exist; everything after
      // this reader counts on well-formed UTF-8.
      return LegacyTextToUtf8(text.substr(0, text.find('\0')));
    default:
      return {};
  }
}

std::string ReadId3v2FrameText(std::string_view tag, std::string_view frameId) {
  std::string_view body = FindFrameBody(tag, frameId);
  if (body.empty() || frameId != "COMM") return DecodeId3v2Text(body);
  // Encoding byte, three-letter language, short description, then the text.
  constexpr std::size_t kLanguageBytes = 3;
  if (body.size() < 1 + kLanguageBytes) return {};
  bool wideUnits = body[0] == 1 || body[0] == 2;
  std::string_view afterLanguage = body.substr(1 + kLanguageBytes);
  std::string_view text = SkipDescription(afterLanguage, wideUnits);
  std::string rebuilt(1, body[0]);
  rebuilt.append(text);
  return DecodeId3v2Text(rebuilt);
}

std::string_view Id3v2FrameForName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kFrames{{
      {"TITLE", "TIT2"},
      {"ARTIST", "TPE1"},
      {"ALBUM", "TALB"},
      {"YEAR", "TYER"},
      {"DATE", "TDRC"},
      {"TRACK", "TRCK"},
      {"TRACKNUMBER", "TRCK"},
      {"GENRE", "TCON"},
      {"COMMENT", "COMM"},
  }};
  for (const auto& [generic, frame] : kFrames) {
    if (EqualsIgnoringCase(name, generic)) return frame;
  }
  return {};
}

}  // namespace harkwell
