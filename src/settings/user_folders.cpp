// Reads user-dirs.dirs the way xdg-user-dir does: shell assignments of a
// double-quoted path that is absolute or starts with $HOME.
#include "settings/user_folders.h"

#include <fstream>
#include <optional>
#include <string>

namespace harkwell {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> ReadUserDirsEntry(const fs::path& file, std::string_view key, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"') {
      const std::size_t close = value.find('"', 1);
      if (close == std::string::npos) continue;
      value = value.substr(1, close - 1);
    }
    if (value.starts_with("$HOME")) {
      value = home + value.substr(5);
    } else if (value.starts_with("${HOME}")) {
      value = home + value.substr(7);
    }
    const fs::path path = fs::path(value).lexically_normal();
    const fs::path homePath = (fs::path(home) / "").lexically_normal();
    if (!path.is_absolute() || path == fs::path(home).lexically_normal() || path == homePath) return std::nullopt;
    return path;
  }
  return std::nullopt;
}

}  // namespace

fs::path XdgUserFolder(std::string_view name, std::string_view fallbackName, const EnvironmentLookup& environment) {
  const std::optional<std::string> home = LookUp(environment, "HOME");
  if (!home || home->empty()) return {};
  const std::optional<std::string> configHome = LookUp(environment, "XDG_CONFIG_HOME");
  const fs::path configFolder =
      configHome && fs::path(*configHome).is_absolute() ? fs::path(*configHome) : fs::path(*home) / ".config";
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  if (std::optional<fs::path> folder = ReadUserDirsEntry(configFolder / "user-dirs.dirs", key, *home)) return *folder;
  return fs::path(*home) / fallbackName;
}

}  // namespace harkwell
