// iHeartRadio's answers: the live-station search (the v2 "hits" shape and the
// v3 "results.stations" shape) and one station's streams.
#pragma once

#include <string_view>
#include <vector>

#include "radio/station_result.h"

namespace harkwell {

struct ParsedIHeartSearch {
  std::vector<StationResult> stations;
  bool hasHits = false;  // the answer has the v2 "hits" list (else the v3 search is asked)
};

// Each station object gives: name "name" (or "description" when the name is
// empty), prefixed with "callLetters - " when the call letters are not already
// in it; id "id" (a number or a string); location "city, state". Stations
// without a name or an id are left out.
ParsedIHeartSearch ParseIHeartSearch(std::string_view json);

// The stream URLs of the station answer's first "streams" object, in the
// order Shoutcast, Shoutcast (Secure), PLS, HLS, STW, FLV, PLS (Secure), HLS
// (Secure); empty values and repeated URLs left out.
std::vector<StreamChoice> ParseIHeartStreams(std::string_view json);

}  // namespace harkwell
