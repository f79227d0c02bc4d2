// The user's own folders as the desktop names them (XDG user dirs).
#include "settings/user_folders.h"

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace harkwell {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> HomeFolder(const EnvironmentLookup& environment) {
  std::optional<std::string> home = LookUp(environment, "HOME");
  if (home && !home->empty()) return home;
  return std::nullopt;
}

// The value of XDG_MUSIC_DIR in a user-dirs.dirs file: a shell assignment of a
// double-quoted path that is absolute or starts with $HOME.
std::optional<fs::path> ReadXdgMusicDir(const fs::path& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view kKey = "XDG_MUSIC_DIR=";
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string value = line.substr(start + kKey.size());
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
    // "$HOME/" alone means the home folder itself; xdg-user-dirs then
    // treats the folder as disabled, and so do we.
    const fs::path path = fs::path(value).lexically_normal();
    if (!path.is_absolute() || path == fs::path(home).lexically_normal() ||
        path == (fs::path(home) / "").lexically_normal()) {
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;
}

}  // namespace

fs::path MusicFolder(const EnvironmentLookup& environment) {
  const std::optional<std::string> home = HomeFolder(environment);
  if (!home) return {};
  std::optional<std::string> configHome = LookUp(environment, "XDG_CONFIG_HOME");
  const fs::path configFolder =
      configHome && fs::path(*configHome).is_absolute() ? fs::path(*configHome) : fs::path(*home) / ".config";
  if (std::optional<fs::path> music = ReadXdgMusicDir(configFolder / "user-dirs.dirs", *home)) return *music;
  return fs::path(*home) / "Music";
}

}  // namespace harkwell
