// Where a screenshot goes and what it is called: the user's pictures folder
// under "Harkwell" (not mpv's working folder), named after the video and the
// moment, so the spoken confirmation can say which file it wrote.
#pragma once

#include <filesystem>
#include <string_view>

#include "settings/environment.h"

namespace harkwell {

// XDG_PICTURES_DIR (else ~/Pictures) followed by "Harkwell"; empty without a
// home folder.
std::filesystem::path ScreenshotFolder(const EnvironmentLookup& environment = ProcessEnvironment());

// A file of `folder` not taken yet: "NAME 0-01-05.png" for a picture at
// 65 seconds, "NAME 0-01-05 (2).png" when that exists. The name is cleaned of
// "/" and control characters and shortened; "Screenshot" stands for an
// empty one.
std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::string_view name,
                                     double positionSeconds);

}  // namespace harkwell
