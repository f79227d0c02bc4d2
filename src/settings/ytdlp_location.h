// Finding the yt-dlp program: the program's own copy first, then one shipped
// beside the executable, then the one on the search path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "settings/environment.h"

namespace harkwell {

// The program's own copy, kept current by the updates: $XDG_DATA_HOME/Harkwell/yt-dlp
// (default ~/.local/share/Harkwell/yt-dlp); empty without a usable home.
std::filesystem::path YtdlpOwnCopy(const EnvironmentLookup& environment);

// The first existing file of $XDG_DATA_HOME/Harkwell/yt-dlp (default
// ~/.local/share/Harkwell/yt-dlp), <executable folder>/lib/yt-dlp and
// <executable folder>/yt-dlp, else the first executable "yt-dlp" in an
// absolute folder of $PATH; empty when there is none.
std::string DetectYtdlpLocation(const std::filesystem::path& executableDirectory,
                                const EnvironmentLookup& environment);

// The first executable file `program` in an absolute folder of $PATH; empty
// when there is none.
std::string FindProgramOnPath(std::string_view program, const EnvironmentLookup& environment);

}  // namespace harkwell
