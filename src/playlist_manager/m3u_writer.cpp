// Formats the queue as an M3U playlist and replaces the file atomically: the
// new content goes to a hidden temporary file beside the target first.
#include "playlist_manager/m3u_writer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "support/utf8.h"

namespace harkwell {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr int kTemporaryNameAttempts = 16;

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

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Saving through a symbolic link replaces the file it points at, not the link.
std::filesystem::path ResolveTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target;
}

// A fresh hidden name beside `target`. Created with O_EXCL and mode 0666 so the
// umask applies as it would to any file the user saves.
int CreateTemporaryBeside(const std::filesystem::path& target, std::string& temporaryPath) {
  static std::atomic<std::uint32_t> counter{0};
  const auto folder = target.parent_path();
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%llx", static_cast<int>(::getpid()), counter.fetch_add(1),
                  static_cast<unsigned long long>(ticks & 0xFFFFFFFFu));
    temporaryPath = (folder / ("." + target.filename().string() + suffix)).string();
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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
    const std::string content = FormatM3uPlaylist(locations);
    const std::filesystem::path target = ResolveTarget(std::filesystem::path(path));
    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(target, temporaryPath);
    if (fd < 0) return false;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporaryPath.c_str(), target.c_str()) != 0) {
      ::unlink(temporaryPath.c_str());
      return false;
    }
    SyncFolder(target.parent_path());
    return true;
  } catch (...) {
    // Only allocation can throw here; the old file is untouched either way.
    return false;
  }
}

}  // namespace harkwell
