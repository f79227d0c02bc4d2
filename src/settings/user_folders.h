// The user's own folders as the desktop names them: the XDG user dirs of
// $XDG_CONFIG_HOME/user-dirs.dirs, with their usual fallbacks.
#pragma once

#include <filesystem>

#include "settings/environment.h"

namespace harkwell {

// XDG_MUSIC_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs) with $HOME expanded, else ~/Music; empty when
// there is no home folder.
std::filesystem::path MusicFolder(const EnvironmentLookup& environment = ProcessEnvironment());

}  // namespace harkwell
