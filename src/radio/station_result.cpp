// The result list's line for a station.
#include "radio/station_result.h"

namespace harkwell {

// Example: name "Jazz", location "Paris", 128 kbps gives "Jazz (Paris) [128k]"; a bitrate of 0 or
// less leaves out the bracket.
std::string ResultLabel(const StationResult& result) {
  std::string label = OneLine(result.name);
  if (!result.location.empty()) label += " (" + OneLine(result.location) + ")";
  if (result.bitrateKbps > 0) label += " [" + std::to_string(result.bitrateKbps) + "k]";
  return label;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    // The cast keeps bytes of 0x80 and above, such as UTF-8 sequences, from reading as negative
    // and being replaced.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
  }
  return text;
}

}  // namespace harkwell
