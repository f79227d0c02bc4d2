// The diagnostic log file: opened, appended and closed once per line under one
// lock, rotated to harkwell.log.old past 1 MiB. Every failure drops the line.
#include "support/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

namespace harkwell {
namespace {

// Checked before each line: a file of 1,048,576 bytes or more is rotated first.
constexpr off_t kRotateAboveBytes = 1'048'575;
constexpr std::size_t kFormatBufferBytes = 2'048;

// Held across rotate, build and append, so lines from different threads never interleave and
// rotation never runs during another thread's write.
std::mutex logMutex;
std::filesystem::path logPath;  // guarded by logMutex
bool logEnabled = false;        // guarded by logMutex

std::filesystem::path StandardLogFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute XDG_STATE_HOME counts; an empty or relative one falls back to
  // ~/.local/state/Harkwell, and no home gives an empty folder.
  if (state != nullptr && state[0] == '/') return std::filesystem::path(state) / "Harkwell";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::filesystem::path(home) / ".local" / "state" / "Harkwell";
}

void RotateIfLarge(const std::filesystem::path& file) {
  struct stat info {};
  // A file that cannot be stat'ed or is small enough is left alone.
  if (::stat(file.c_str(), &info) != 0 || info.st_size <= kRotateAboveBytes) return;
  // One older copy is kept; failures of unlink or rename are ignored and the line is still
  // appended.
  std::filesystem::path old = file;
  old += ".old";
  ::unlink(old.c_str());
  ::rename(file.c_str(), old.c_str());
}

std::string BuildLine(std::string_view tag, std::string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d] [", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line(stamp);
  // Four extra bytes: the "] " after the tag and the closing \r\n.
  line.reserve(line.size() + tag.size() + message.size() + 4);
  line.append(tag).append("] ").append(message).append("\r\n");
  return line;
}

// Appends the whole line in one write so that readers never see half a line.
void AppendLine(const std::filesystem::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t result = ::write(fd, line.data() + written, line.size() - written);
    // Writes may be partial; the loop stops at the first write that fails or writes nothing.
    if (result <= 0) break;
    written += static_cast<std::size_t>(result);
  }
  ::close(fd);
}

void WriteLineLocked(std::string_view tag, std::string_view message) {
  // Caller holds logMutex. Before LogStart, after LogStop, or with no usable folder, lines are
  // dropped.
  if (!logEnabled || logPath.empty()) return;
  RotateIfLarge(logPath);
  AppendLine(logPath, BuildLine(tag, message));
}

// Length of the longest prefix of text[0, length) that does not end inside a
// UTF-8 character, so that a cut line stays valid UTF-8.
std::size_t WholeCharacterLength(const char* text, std::size_t length) {
  std::size_t lead = length;
  // Looks back at most four bytes, the longest UTF-8 character, stepping over continuation bytes
  // (10xxxxxx) until a lead byte.
  while (lead > 0 && length - lead < 4) {
    --lead;
    const auto byte = static_cast<unsigned char>(text[lead]);
    if ((byte & 0xC0) == 0x80) continue;
    std::size_t characterBytes = 1;
    if ((byte & 0xE0) == 0xC0) characterBytes = 2;
    else if ((byte & 0xF0) == 0xE0) characterBytes = 3;
    else if ((byte & 0xF8) == 0xF0) characterBytes = 4;
    // A character running past `length` is cut off: length 2047 with a three-byte lead at 2045
    // gives 2045 + 3 > 2047, so 2045; a complete one keeps all.
    return lead + characterBytes > length ? lead : length;
  }
  return length;
}

}  // namespace

void LogStart() {
  const std::filesystem::path folder = StandardLogFolder();
  if (folder.empty()) {
    // Enabled with an empty path, so every line is dropped until a new LogStart.
    LogStart(std::filesystem::path());
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  LogStart(folder / "harkwell.log");
}

void LogStart(const std::filesystem::path& file) {
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  std::lock_guard lock(logMutex);
  logPath = file;
  logEnabled = true;
  WriteLineLocked("INIT", "Harkwell logger started");
}

void LogStop() {
  std::lock_guard lock(logMutex);
  if (!logEnabled) return;
  WriteLineLocked("EXIT", "Harkwell logger stopped");
  logEnabled = false;
  logPath.clear();
}

void LogLine(std::string_view tag, std::string_view message) {
  std::lock_guard lock(logMutex);
  WriteLineLocked(tag, message);
}

void LogFormat(std::string_view tag, const char* format, ...) {
  if (format == nullptr) return;
  char buffer[kFormatBufferBytes];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf returns the full length it wanted even when the buffer was too small; a negative
  // value drops the line.
  const int needed = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (needed < 0) return;
  std::size_t stored = static_cast<std::size_t>(needed);
  // Needed 3000, say: the buffer holds 2,047 bytes, trimmed back to the last whole UTF-8
  // character.
  if (stored > kFormatBufferBytes - 1) stored = WholeCharacterLength(buffer, kFormatBufferBytes - 1);
  LogLine(tag, std::string_view(buffer, stored));
}

std::filesystem::path LogFilePath() {
  std::lock_guard lock(logMutex);
  return logPath;
}

}  // namespace harkwell
