// Replacing a file so that readers and crashes see either the old or the new
// content, never half of it.
#include "settings/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace harkwell {
namespace {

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

// The file the name finally refers to: writing through a symbolic link must
// replace the link's target, not the link itself.
std::filesystem::path ResolveTarget(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target;
}

// A fresh hidden name beside `target`, created with O_EXCL and `mode` (the
// umask applies, as to any file the user saves).
int CreateTemporaryBeside(const std::filesystem::path& target, mode_t mode, std::string& temporaryPath) {
  constexpr int kNameAttempts = 16;
  static std::atomic<std::uint32_t> counter{0};
  const auto folder = target.parent_path();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u-%llx", static_cast<int>(::getpid()), counter.fetch_add(1),
                  static_cast<unsigned long long>(ticks & 0xFFFFFFFFu));
    temporaryPath = (folder / ("." + target.filename().string() + suffix)).string();
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, NewFileAccess access) {
  try {
    const std::filesystem::path target = ResolveTarget(path);
    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(target, access == NewFileAccess::Shared ? 0666 : 0600, temporaryPath);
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
