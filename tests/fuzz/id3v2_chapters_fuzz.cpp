// Fuzzes the ID3v2 CHAP frame reader with whole tags as a file could hand
// them over and checks its promises: sorted, finite, non-negative starts;
// well-formed UTF-8 titles, never empty, without zero bytes; no more
// chapters than the bytes could hold.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "chapters/id3v2_chapters.h"
#include "support/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A CHAP frame needs its 10-byte header, a zero byte and 16 bytes of times.
constexpr std::size_t kSmallestChapterFrameBytes = 27;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view tag(reinterpret_cast<const char*>(data), size);
  const auto chapters = harkwell::ReadId3v2Chapters(tag);
  Check(chapters.size() <= size / kSmallestChapterFrameBytes);
  double previousStart = 0.0;
  for (const auto& chapter : chapters) {
    Check(std::isfinite(chapter.startSeconds) && chapter.startSeconds >= previousStart);
    previousStart = chapter.startSeconds;
    Check(!chapter.title.empty() && harkwell::IsValidUtf8(chapter.title));
    Check(chapter.title.find('\0') == std::string::npos);
    // A byte becomes at most two (ISO-8859-1), a 16-bit unit at most three;
    // a generated title is short.
    Check(chapter.title.size() <= 2 * size + 32);
  }
  return 0;
}
