// ID3v2 text frames: the first frame of a name and its text decoding, over
// the shared frame walk.
#include "media/id3v2_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "media/id3v2_frames.h"
#include "media/tag_text.h"
#include "media/text_encoding.h"

namespace harkwell {
namespace {

std::uint32_t Byte(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

// The body of the first frame `frameId`, or nothing.
std::string_view FindFrameBody(std::string_view tag, std::string_view frameId) {
  const Id3v2FrameArea area = FindId3v2Frames(tag);
  std::string_view found;
  ForEachId3v2Frame(area.frames, area.majorVersion, [&](std::string_view id, std::string_view body) {
    if (id != frameId) return true;
    found = body;
    return false;
  });
  return found;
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
