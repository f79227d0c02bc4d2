// Reading user-dirs.dirs: shell assignments, of which only the plain forms
// xdg-user-dirs writes are understood.
#include "settings/user_folders.h"

#include <fstream>
#include <optional>
#include <string>

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// The value between double quotes, with the shell's backslash escapes undone.
std::optional<std::string> QuotedValue(std::string_view text) {
  // The text must open with a double quote; a backslash takes the next character literally, so
  // "a\"b" gives a"b, and anything after the closing quote is ignored.
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string value;
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at] == '"') return value;
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    value.push_back(text[at]);
  }
  // No closing quote: not a form this reader accepts.
  return std::nullopt;
}

std::optional<fs::path> ReadEntry(const fs::path& file, std::string_view name, const std::string& home) {
  std::ifstream in(file);
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    // Leading spaces and tabs are skipped; lines for other names, comments and blank lines are
    // passed over.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::optional<std::string> value = QuotedValue(std::string_view(line).substr(start + key.size()));
    // A value that is not a closed quoted string skips the line, so a later line for the same name
    // may still match.
    if (!value) continue;
    // Only a leading $HOME or ${HOME} is replaced; other variables stay as text and then fail the
    // absolute-path check.
    if (value->starts_with("$HOME")) {
      *value = home + value->substr(5);
    } else if (value->starts_with("${HOME}")) {
      *value = home + value->substr(7);
    }
    const fs::path path = fs::path(*value).lexically_normal();
    const fs::path homePath = (fs::path(home) / "").lexically_normal();
    // With home /home/ann, homePath is /home/ann/ and its parent_path /home/ann, so both "$HOME/"
    // and "$HOME" are caught; they and relative paths end the search with nothing, even if later
    // lines follow.
    if (!path.is_absolute() || path == homePath || path == homePath.parent_path()) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

}  // namespace

fs::path UserFolder(std::string_view name, std::string_view fallbackName, const EnvironmentLookup& environment) {
  const std::optional<std::string> home = LookUp(environment, "HOME");
  // Without a home folder there is no fallback to build, so the result is empty.
  if (!home || home->empty()) return {};
  const std::optional<std::string> configHome = LookUp(environment, "XDG_CONFIG_HOME");
  const fs::path configFolder =
      configHome && fs::path(*configHome).is_absolute() ? fs::path(*configHome) : fs::path(*home) / ".config";
  if (std::optional<fs::path> folder = ReadEntry(configFolder / "user-dirs.dirs", name, *home)) return *folder;
  return fs::path(*home) / fallbackName;
}

}  // namespace harkwell
