// Checksum lists as release tools write them.
#include "update/checksum_list.h"

#include <cctype>

namespace harkwell {
namespace {

constexpr std::size_t kDigestCharacters = 64;

std::optional<std::string> Digest(std::string_view text) {
  // Exactly 64 characters, each one hexadecimal.
  if (text.size() != kDigestCharacters) return std::nullopt;
  std::string digest;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    // Lower-casing makes upper- and lower-case listings compare equal.
    digest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return digest;
}

}  // namespace

std::optional<std::string> ListedSha256(std::string_view list, std::string_view fileName) {
  std::optional<std::string> found;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    // Lines ending in CRLF lose the carriage return.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) continue;
    const std::optional<std::string> digest = Digest(line.substr(0, gap));
    std::string_view name = line.substr(gap);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    // A leading "*" (binary mode) is dropped, and then a leading "./".
    if (!name.empty() && name.front() == '*') name.remove_prefix(1);
    if (name.substr(0, 2) == "./") name.remove_prefix(2);
    if (!digest || name != fileName) continue;
    // Two lines giving different digests for the same name make the answer nothing; repeating the
    // same digest is accepted.
    if (found && *found != *digest) return std::nullopt;
    found = digest;
  }
  return found;
}

}  // namespace harkwell
