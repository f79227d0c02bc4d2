// Fuzzes the Vorbis chapter comment reader. The input is a comment list, one
// comment per line (zero bytes allowed inside), and the checks are the
// reader's promises: finite, non-negative starts, only the first chapter may
// start at 0, titles well-formed UTF-8, never empty, without zero bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "chapters/vorbis_chapters.h"
#include "support/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> entries = SplitLines(text);
  const auto chapters = harkwell::ReadVorbisChapters(entries);
  Check(chapters.size() <= entries.size());
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const auto& chapter = chapters[i];
    Check(std::isfinite(chapter.startSeconds) && chapter.startSeconds >= 0.0);
    Check(i == 0 || chapter.startSeconds > 0.0);
    Check(!chapter.title.empty() && harkwell::IsValidUtf8(chapter.title));
    Check(chapter.title.find('\0') == std::string::npos);
    Check(chapter.title.size() <= 2 * size + 32);
  }
  for (const std::string& entry : entries) {
    double seconds = harkwell::ParseVorbisChapterTime(entry);
    Check(std::isfinite(seconds) && seconds >= 0.0);
  }
  return 0;
}
