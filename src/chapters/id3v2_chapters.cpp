// ID3v2 CHAP frames: the start time in milliseconds and the embedded TIT2
// frame of each, found by walking the frames with the version's size form.
#include "chapters/id3v2_chapters.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "chapters/chapter_title.h"
#include "media/text_encoding.h"

namespace harkwell {
namespace {

constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kFrameHeaderBytes = 10;
// Start and end time, start and end byte offset: four 32-bit numbers.
constexpr std::size_t kChapterTimesBytes = 16;

std::uint32_t Byte(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t index) {
  return Byte(bytes, index) << 24 | Byte(bytes, index + 1) << 16 | Byte(bytes, index + 2) << 8 |
         Byte(bytes, index + 3);
}

// Seven bits per byte; a stray high bit is ignored rather than trusted.
std::uint32_t Synchsafe32(std::string_view bytes, std::size_t index) {
  return (Byte(bytes, index) & 0x7F) << 21 | (Byte(bytes, index + 1) & 0x7F) << 14 |
         (Byte(bytes, index + 2) & 0x7F) << 7 | (Byte(bytes, index + 3) & 0x7F);
}

using FrameVisitor = std::function<void(std::string_view id, std::string_view body)>;

// Visits the frames laid out in `area` until padding (a zero identifier), a
// zero size or a frame that would pass the end of the area.
void ForEachFrame(std::string_view area, int majorVersion, const FrameVisitor& visit) {
  std::size_t position = 0;
  while (area.size() - position >= kFrameHeaderBytes && area[position] != '\0') {
    std::uint32_t size =
        majorVersion >= 4 ? Synchsafe32(area, position + 4) : BigEndian32(area, position + 4);
    std::size_t bodyStart = position + kFrameHeaderBytes;
    if (size == 0 || size > area.size() - bodyStart) return;
    visit(area.substr(position, 4), area.substr(bodyStart, size));
    position = bodyStart + size;
  }
}

// A TIT2 body: encoding byte, then the text. Nothing for an unknown encoding.
std::string DecodeTitle(std::string_view body) {
  std::string_view text = body.substr(1);
  switch (body[0]) {
    case 0:
    case 3:
      return CleanChapterTitle(text);
    case 1:
    case 2: {
      bool bigEndian = body[0] == 2 || text.substr(0, 2) == "\xFE\xFF";
      if (text.substr(0, 2) == "\xFE\xFF" || text.substr(0, 2) == "\xFF\xFE") text.remove_prefix(2);
      return Utf16ToUtf8(text, bigEndian);
    }
    default:
      return {};
  }
}

// The title of the first TIT2 frame with text among a CHAP frame's embedded frames.
std::string EmbeddedTitle(std::string_view embeddedFrames, int majorVersion) {
  std::optional<std::string> title;
  ForEachFrame(embeddedFrames, majorVersion, [&](std::string_view id, std::string_view body) {
    if (!title && id == "TIT2" && body.size() > 1) title = DecodeTitle(body);
  });
  return title.value_or(std::string{});
}

// The frames of the tag, after the extended header; empty when the tag is
// not an ID3v2.3/2.4 tag or its extended header overruns it.
std::string_view FrameArea(std::string_view tag, int& majorVersion) {
  if (tag.size() < kHeaderBytes || tag.substr(0, 3) != "ID3") return {};
  majorVersion = static_cast<int>(Byte(tag, 3));
  // Version 2.2 lays out its frames differently and has no chapters.
  if (majorVersion != 3 && majorVersion != 4) return {};
  std::size_t tagEnd = std::min<std::size_t>(kHeaderBytes + Synchsafe32(tag, 6), tag.size());
  std::size_t framesStart = kHeaderBytes;
  if (Byte(tag, 5) & 0x40) {
    if (tagEnd < kHeaderBytes + 4) return {};
    // Version 2.3 counts the extended header without its own size field.
    std::uint64_t extendedBytes = majorVersion >= 4 ? std::uint64_t{Synchsafe32(tag, kHeaderBytes)}
                                                    : std::uint64_t{BigEndian32(tag, kHeaderBytes)} + 4;
    if (extendedBytes > tagEnd - kHeaderBytes) return {};
    framesStart += static_cast<std::size_t>(extendedBytes);
  }
  return tag.substr(framesStart, tagEnd - framesStart);
}

}  // namespace

std::vector<audio::Chapter> ReadId3v2Chapters(std::string_view tagBytes) {
  int majorVersion = 0;
  std::string_view frames = FrameArea(tagBytes, majorVersion);
  std::vector<audio::Chapter> chapters;
  ForEachFrame(frames, majorVersion, [&](std::string_view id, std::string_view body) {
    if (id != "CHAP") return;
    std::size_t elementEnd = body.find('\0');
    if (elementEnd == std::string_view::npos || body.size() - elementEnd - 1 < kChapterTimesBytes) return;
    std::string_view times = body.substr(elementEnd + 1, kChapterTimesBytes);
    double startSeconds = BigEndian32(times, 0) / 1000.0;
    std::string title = EmbeddedTitle(body.substr(elementEnd + 1 + kChapterTimesBytes), majorVersion);
    // Untitled chapters are numbered in the order the tag stores them.
    if (title.empty()) title = GeneratedChapterTitle(static_cast<long long>(chapters.size()) + 1);
    chapters.push_back({startSeconds, std::move(title)});
  });
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const audio::Chapter& a, const audio::Chapter& b) { return a.startSeconds < b.startSeconds; });
  return chapters;
}

}  // namespace harkwell
