// The locations handed to libmpv.
#include "video/playable_location.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace harkwell {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> PlayableLocation(std::string_view location) {
  if (location.empty() || location.find('\0') != std::string_view::npos) return std::nullopt;
  if (StartsWithIgnoringCase(location, "http://") || StartsWithIgnoringCase(location, "https://")) {
    // A line break would end the request line mpv sends.
    if (HasControlCharacter(location)) return std::nullopt;
    return std::string(location);
  }
  if (location.front() == '/') return std::string(location);
  // Another protocol is refused; any other relative path becomes absolute,
  // and so a file whatever its characters.
  if (location.find("://") != std::string_view::npos) return std::nullopt;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(location), error);
  if (error) return std::nullopt;
  return absolute.string();
}

}  // namespace harkwell
