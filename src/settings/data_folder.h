// Where the settings file and the database live: beside the executable for a
// portable copy, in the user's configuration folder for an installed one.
#pragma once

#include <filesystem>

#include "settings/environment.h"

namespace harkwell {

// True for a program below /usr (a package installed it) or when a file
// "installed.txt" sits in `executableDirectory`.
bool IsInstalledCopy(const std::filesystem::path& executableDirectory);
// $XDG_CONFIG_HOME/Harkwell (default ~/.config/Harkwell, created when missing)
// for an installed copy; the executable's folder for a portable copy, or when
// the configuration folder cannot be had.
std::filesystem::path ResolveDataFolder(const std::filesystem::path& executableDirectory,
                                        const EnvironmentLookup& environment);
// "Harkwell.ini" in the data folder.
std::filesystem::path SettingsFilePath(const std::filesystem::path& dataFolder);
// The one option the single-instance decision needs before anything else is
// loaded: AllowMultipleInstances from section Playback (default off).
bool ReadAllowMultipleInstances(const std::filesystem::path& executableDirectory,
                                const EnvironmentLookup& environment);

}  // namespace harkwell
