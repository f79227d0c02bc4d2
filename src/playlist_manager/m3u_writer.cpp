// Formats the queue as an M3U playlist and replaces the file atomically: the
// new content goes to a hidden temporary file beside the target first.
#include "playlist_manager/m3u_writer.h"

#include <filesystem>

#include "settings/atomic_file.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

bool IsLineBreakOrNul(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// The reader trims blanks at both ends, ends a line at NUL or a line break and
// re-decodes bytes that are not UTF-8: such a path would come back changed.
bool LocalPathSurvivesReader(std::string_view path) {
  for (const char c : path) {
    if (IsLineBreakOrNul(c)) return false;
  }
  if (path.back() == ' ' || path.back() == '\t') return false;
  return IsValidUtf8(path);
}

// A file:// URI the reader decodes back to exactly `path`.
std::string FileUriFor(std::string_view path) {
  std::string uri = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == '%' || byte >= 0x7F) {
      AppendPercentEncoded(uri, byte);
    } else {
      uri += c;
    }
  }
  return uri;
}

}  // namespace

std::string M3uLineFor(std::string_view location) {
  if (!location.empty() && location.front() == '/' && !LocalPathSurvivesReader(location)) {
    return FileUriFor(location);
  }
  std::string line;
  line.reserve(location.size());
  for (const char c : location) {
    if (IsLineBreakOrNul(c)) {
      AppendPercentEncoded(line, static_cast<unsigned char>(c));
    } else {
      line += c;
    }
  }
  return line;
}

std::string FormatM3uPlaylist(const std::vector<std::string>& locations) {
  std::string content(kUtf8Bom);
  content += "#EXTM3U";
  content += kLineEnd;
  for (const std::string& location : locations) {
    content += M3uLineFor(location);
    content += kLineEnd;
  }
  return content;
}

bool WriteM3uPlaylist(std::string_view path, const std::vector<std::string>& locations) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  try {
    return WriteFileAtomically(std::filesystem::path(path), FormatM3uPlaylist(locations), NewFileAccess::Shared);
  } catch (...) {
    // Only formatting can throw (allocation); nothing was written yet.
    return false;
  }
}

}  // namespace harkwell
