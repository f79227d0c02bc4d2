// List lines of the Song History dialog.
#include "history/song_history_line.h"

#include <ctime>

namespace harkwell {
namespace {

// A time that localtime_r cannot convert, or that strftime cannot fit, reads "?".
std::string LocalTimeText(std::int64_t unixSeconds) {
  const auto time = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&time, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    return "?";
  }
  return text;
}

}  // namespace

std::string SongHistoryLine(const SongHistoryRow& entry) {
  std::string line;
  // The 20 extra bytes hold the tab and the 19-character "YYYY-MM-DD HH:MM:SS".
  line.reserve(entry.title.size() + 20);
  for (const char c : entry.title) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass through, so UTF-8 titles keep their characters. "A\nB", for
    // example, becomes "A B".
    line.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
  }
  line.push_back('\t');
  line += LocalTimeText(entry.timestamp);
  return line;
}

}  // namespace harkwell
