// The user's folders as xdg-user-dirs names them (music, pictures,
// downloads), for the program's default places to write.
#pragma once

#include <filesystem>
#include <string_view>

#include "settings/environment.h"

namespace harkwell {

// The folder `key` (XDG_MUSIC_DIR, XDG_PICTURES_DIR...) names in
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs), with
// $HOME expanded; else ~/`fallbackName`; empty when there is no home folder.
// A key set to the home folder itself means "disabled" and falls back too.
std::filesystem::path XdgUserFolder(std::string_view key, std::string_view fallbackName,
                                    const EnvironmentLookup& environment = ProcessEnvironment());

}  // namespace harkwell
