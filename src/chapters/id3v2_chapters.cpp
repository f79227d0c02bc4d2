// ID3v2 CHAP frames: the start time in milliseconds and the embedded TIT2
// frame of each, found by walking the frames with the version's size form.
#include "chapters/id3v2_chapters.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "chapters/chapter_title.h"
#include "media/id3v2_frames.h"
#include "media/text_encoding.h"

namespace harkwell {
namespace {

// Start and end time, start and end byte offset: four 32-bit numbers.
constexpr std::size_t kChapterTimesBytes = 16;

std::uint32_t StartMilliseconds(std::string_view times) {
  const auto byte = [times](std::size_t index) { return std::uint32_t{static_cast<unsigned char>(times[index])}; };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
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
  ForEachId3v2Frame(embeddedFrames, majorVersion, [&](std::string_view id, std::string_view body) {
    if (id == "TIT2" && body.size() > 1) title = DecodeTitle(body);
    return !title;
  });
  return title.value_or(std::string{});
}

}  // namespace

std::vector<audio::Chapter> ReadId3v2Chapters(std::string_view tagBytes) {
  const Id3v2FrameArea area = FindId3v2Frames(tagBytes);
  std::vector<audio::Chapter> chapters;
  // Later versions might lay CHAP frames out otherwise: only 2.3 and 2.4 count.
  if (area.majorVersion != 3 && area.majorVersion != 4) return chapters;
  ForEachId3v2Frame(area.frames, area.majorVersion, [&](std::string_view id, std::string_view body) {
    if (id != "CHAP") return true;
    std::size_t elementEnd = body.find('\0');
    if (elementEnd == std::string_view::npos || body.size() - elementEnd - 1 < kChapterTimesBytes) return true;
    std::string_view times = body.substr(elementEnd + 1, kChapterTimesBytes);
    double startSeconds = StartMilliseconds(times) / 1000.0;
    std::string title = EmbeddedTitle(body.substr(elementEnd + 1 + kChapterTimesBytes), area.majorVersion);
    // Untitled chapters are numbered in the order the tag stores them.
    if (title.empty()) title = GeneratedChapterTitle(static_cast<long long>(chapters.size()) + 1);
    chapters.push_back({startSeconds, std::move(title)});
    return true;
  });
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const audio::Chapter& a, const audio::Chapter& b) { return a.startSeconds < b.startSeconds; });
  return chapters;
}

}  // namespace harkwell
