// What a directory search gives back: one station per result, the line the
// result list shows for it, and the streams a chosen station offers.
#pragma once

#include <string>
#include <vector>

namespace harkwell {

// The directories, in the order of the Source choice (its index).
enum class StationSource { kRadioBrowser = 0, kTuneIn = 1, kIHeart = 2 };

struct StationResult {
  std::string name;
  std::string url;         // stream or link URL; empty for iHeartRadio
  std::string stationId;   // iHeartRadio's station id; empty for the others
  std::string location;    // country (Radio Browser), subtext (TuneIn), "city, state" (iHeartRadio)
  std::string codec;       // Radio Browser only
  int bitrateKbps = 0;     // 0 when unknown
  StationSource source = StationSource::kRadioBrowser;
};

// One stream a station offers, with the label a choice menu shows for it.
struct StreamChoice {
  std::string url;
  std::string label;

  bool operator==(const StreamChoice&) const = default;
};

// "Name (Location) [128k]": the location and the bitrate only when known.
std::string ResultLabel(const StationResult& result);

// Text of one line in a list: line breaks and other control characters read as
// spaces, so a name from a directory can never split a line.
std::string OneLine(std::string text);

}  // namespace harkwell
