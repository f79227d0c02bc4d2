// Reading the settings file's bytes: type check, non-blocking open, UTF-16
// conversion.
#include "settings/settings_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "support/utf8.h"

namespace harkwell {
namespace {

// Bytes asked for per read call; ReadAll keeps a buffer this size on its stack and loops until
// read reports end of file.
constexpr std::size_t kReadChunk = 1 << 16;

// Reads the whole of an open regular file; false on a read error.
bool ReadAll(int fd, std::string& text) {
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; any other error returns false, leaving whatever
    // was already appended in `text`.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

bool HasUtf16Bom(std::string_view bytes) {
  // FF FE is the little-endian mark and FE FF the big-endian one; fewer than two bytes is never a
  // mark.
  return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::optional<std::string> Utf16WithBomToUtf8(std::string_view bytes) {
  // An odd byte count cannot be whole 16-bit units, so it is rejected before any decoding.
  if (!HasUtf16Bom(bytes) || bytes.size() % 2 != 0) return std::nullopt;
  const bool bigEndian = bytes[0] == '\xFE';
  bytes.remove_prefix(2);
  const auto unitAt = [&](std::size_t index) {
    const auto first = static_cast<unsigned char>(bytes[index * 2]);
    const auto second = static_cast<unsigned char>(bytes[index * 2 + 1]);
    // Builds one unit from its two bytes in the mark's order: bytes 41 00 give 0x0041
    // little-endian and 0x4100 big-endian.
    return bigEndian ? static_cast<std::uint32_t>(first << 8 | second) : static_cast<std::uint32_t>(second << 8 | first);
  };
  const std::size_t units = bytes.size() / 2;
  std::string out;
  // One byte per unit is only a lower bound; text outside ASCII grows past it.
  out.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = unitAt(i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;  // a low surrogate alone
    // A high surrogate needs a low one next; D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, and both units are consumed.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units) return std::nullopt;
      const std::uint32_t low = unitAt(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      ++i;
      continue;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

SettingsText ReadSettingsText(const std::filesystem::path& path) {
  SettingsText read;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // A missing name or a missing folder on the way means a new file; any other stat failure, such
    // as no permission, counts as unreadable.
    read.result = (errno == ENOENT || errno == ENOTDIR) ? SettingsReadResult::Missing : SettingsReadResult::Unreadable;
    return read;
  }
  // From here every early return reports Unreadable.
  read.result = SettingsReadResult::Unreadable;
  if (!S_ISREG(info.st_mode)) return read;
  // O_NONBLOCK: had the name become a FIFO since the check, the open returns.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return read;
  struct stat opened {};
  // The type is checked again through the descriptor, since the name may have been replaced
  // between stat and open.
  const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  std::string bytes;
  // st_size only sizes the reservation; ReadAll reads to end of file whatever the size is by then.
  if (regular) bytes.reserve(static_cast<std::size_t>(opened.st_size));
  const bool complete = regular && ReadAll(fd, bytes);
  ::close(fd);
  if (!complete) return read;
  // Only a leading UTF-16 mark triggers conversion; other bytes pass through unchanged, and bad
  // UTF-16 is Unparsable rather than Unreadable.
  if (HasUtf16Bom(bytes)) {
    std::optional<std::string> converted = Utf16WithBomToUtf8(bytes);
    if (!converted) {
      read.result = SettingsReadResult::Unparsable;
      return read;
    }
    read.text = std::move(*converted);
    read.convertedFromUtf16 = true;
  } else {
    read.text = std::move(bytes);
  }
  read.result = SettingsReadResult::Read;
  return read;
}

}  // namespace harkwell
