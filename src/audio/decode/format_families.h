// Which optional format families this build decodes, in words a user knows
// ("FLAC", "Monkey's Audio", "MIDI"...), and for each one that it cannot, why.
// Asked of FFmpeg (decoders, demuxers, protocols, input devices) and of the
// SoundFont files at run time.
#pragma once

#include <string>
#include <vector>

#include "audio/decode/midi_stream.h"

namespace harkwell::audio {

struct FormatFamilyStatus {
  std::string name;
  bool decodes = false;
  // Decoded: what it decodes with, when that is worth saying ("SoundFont:
  // PATH"). Not decoded: the reason ("no SoundFont", "FFmpeg has no decoder").
  std::string detail;
};

// The families in the report's order.
std::vector<FormatFamilyStatus> CheckFormatFamilies(const MidiOptions& midi);

// "Name" or "Name (detail)".
std::string FormatFamilyText(const FormatFamilyStatus& family);

}  // namespace harkwell::audio
