// The player's option table.
#include "video/player_options.h"

namespace harkwell {
namespace {

// The GPU output needs a GL or Vulkan context that plain X servers (Xvfb,
// remote displays) cannot give; mpv's X11 output then takes over.
std::string VideoOutputList(std::string output) {
  if (output.empty()) output = "gpu";
  if (output.find("x11") == std::string::npos) output += ",x11";
  return output;
}

}  // namespace

PlayerSetup BuildPlayerSetup(const PlayerOptionInputs& inputs) {
  PlayerSetup setup;
  setup.options = {
      {"vo", VideoOutputList(inputs.videoOutput)},
      {"hwdec", inputs.hardwareDecoding ? "auto" : "no"},
      {"keep-open", "yes"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      // Clicks and pointer moves go to the video host, which owns the
      // fullscreen double click, the context menu and pointer hiding.
      {"input-cursor", "no"},
      {"cursor-autohide", "no"},
      {"osd-level", "1"},
      {"ytdl", "yes"},
      {"cache", "yes"},
      {"demuxer-max-bytes", "150MiB"},
      {"sub-auto", "fuzzy"},
      // The program's volume reaches 400 % with AllowAmplify.
      {"volume-max", "400"},
      // A seek lands where it was asked, not on the nearest key frame: a
      // listener cannot see where a snapped seek went.
      {"hr-seek", "yes"},
      {"screenshot-format", "png"},
  };
  if (!inputs.screenshotFolder.empty()) setup.options.emplace_back("screenshot-directory", inputs.screenshotFolder.string());
  if (!inputs.ytdlpPath.empty()) setup.scriptOptions.emplace_back("ytdl_hook-ytdl_path", inputs.ytdlpPath);
  return setup;
}

}  // namespace harkwell
