// Where YouTube audio lives: the cache the player plays from and the folder
// the Download button saves to.
#pragma once

#include <filesystem>

#include "settings/environment.h"

namespace harkwell {

// $XDG_CACHE_HOME/Harkwell/YouTubeCache (default ~/.cache/Harkwell/YouTubeCache);
// empty without a home folder.
std::filesystem::path YouTubeCacheFolder(const EnvironmentLookup& environment);
// The XDG Downloads folder (default ~/Downloads), then Harkwell/YouTube.
std::filesystem::path YouTubeDownloadsFolder(const EnvironmentLookup& environment);
// Creates each missing level; true when `folder` is a folder afterwards.
bool EnsureFolder(const std::filesystem::path& folder);

}  // namespace harkwell
