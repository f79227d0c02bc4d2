// The options a new player gets before it starts: the design's table, the
// settings that choose the video output and hardware decoding, the yt-dlp
// path for mpv's YouTube hook, and where screenshots go.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace harkwell {

using MpvOption = std::pair<std::string, std::string>;

struct PlayerSetup {
  std::vector<MpvOption> options;        // name, value as text
  std::vector<MpvOption> scriptOptions;  // script-opts entries, set as a map so no value is split at a comma
};

struct PlayerOptionInputs {
  std::string videoOutput = "gpu";  // the VideoOutput setting: mpv's output list
  bool hardwareDecoding = true;
  std::string ytdlpPath;  // empty while unknown
  std::filesystem::path screenshotFolder;
};

PlayerSetup BuildPlayerSetup(const PlayerOptionInputs& inputs);

}  // namespace harkwell
