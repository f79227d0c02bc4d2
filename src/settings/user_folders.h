// The user's XDG folders (Downloads, Music...) as xdg-user-dirs keeps them
// in $XDG_CONFIG_HOME/user-dirs.dirs, read without running a shell.
#pragma once

#include <filesystem>
#include <string_view>

#include "settings/environment.h"

namespace harkwell {

// XDG_<name>_DIR ("DOWNLOAD", "MUSIC") from $XDG_CONFIG_HOME/user-dirs.dirs
// (default ~/.config/user-dirs.dirs): a double-quoted path, absolute or
// starting with $HOME. A missing entry, another form, or the home folder
// itself (xdg-user-dirs' way of switching a folder off) gives
// ~/<fallbackName>. Empty when there is no home folder.
std::filesystem::path UserFolder(std::string_view name, std::string_view fallbackName,
                                 const EnvironmentLookup& environment);

}  // namespace harkwell
