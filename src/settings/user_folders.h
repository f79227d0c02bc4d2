// The user's own folders as the desktop names them (xdg-user-dirs): where
// downloads and music go unless a setting says otherwise.
#pragma once

#include <filesystem>
#include <string_view>

#include "settings/environment.h"

namespace harkwell {

// XDG_<NAME>_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config/user-dirs.dirs), "$HOME" expanded, when it is an absolute path
// other than the home folder itself (which xdg-user-dirs uses for "disabled");
// else ~/`fallbackName`. Empty when there is no home folder.
// Example: XdgUserFolder("DOWNLOAD", "Downloads").
std::filesystem::path XdgUserFolder(std::string_view name, std::string_view fallbackName,
                                    const EnvironmentLookup& environment = ProcessEnvironment());

}  // namespace harkwell
