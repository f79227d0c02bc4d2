// Fuzzes the JSON chapters reader: whatever the file, the chapters come out
// in start order, each start finite and not negative, each title valid UTF-8.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "podcasts/json_chapters.h"
#include "support/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto chapters = harkwell::ParseJsonChapters(std::string_view(reinterpret_cast<const char*>(data), size));
  double previous = 0.0;
  for (const harkwell::ChapterMark& chapter : chapters) {
    Check(std::isfinite(chapter.startSeconds) && chapter.startSeconds >= previous);
    Check(harkwell::IsValidUtf8(chapter.title));
    previous = chapter.startSeconds;
  }
  return 0;
}
