// Which optional format families this build decodes, under the twelve
// plug-in names the program reports ("bassflac.dll" = FLAC, ...). Asked of
// FFmpeg (decoders, demuxers, protocols, input devices) at run time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell::audio {

// The twelve names, in the program's load order.
const std::vector<std::string>& FormatFamilyNames();

// True when this build decodes the family `pluginName` stands for. MIDI also
// needs a SoundFont file: `soundFont` (empty: the system default).
bool DecodesFormatFamily(std::string_view pluginName, const std::filesystem::path& soundFont = {});

}  // namespace harkwell::audio
