// The results list's line for one video.
#include "youtube/video_result.h"

namespace harkwell {
namespace {

void AppendOnOneLine(std::string& line, const std::string& text) {
  for (char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    // Bytes 0x80 and up pass unchanged, so UTF-8 text stays intact.
    line.push_back(byte < 0x20 || byte == 0x7f ? ' ' : character);
  }
}

}  // namespace

// For title "Song", channel "Band" and duration "3:33" the line is "Song - Band [3:33]"; with both
// of those empty it is just "Song".
std::string ResultLine(const VideoResult& result) {
  std::string line;
  AppendOnOneLine(line, result.title);
  if (!result.channel.empty()) {
    line += " - ";
    AppendOnOneLine(line, result.channel);
  }
  if (!result.duration.empty()) {
    line += " [";
    AppendOnOneLine(line, result.duration);
    line += "]";
  }
  return line;
}

}  // namespace harkwell
