// Radio Browser's answers: the station list of a search and the country list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "radio/json_object_list.h"
#include "radio/station_result.h"

namespace harkwell {

struct ParsedStations {
  std::vector<StationResult> stations;
  JsonListOutcome outcome = JsonListOutcome::kNotAList;
};

// Each station object gives: name "name" (trimmed), URL "url_resolved" or,
// when that is empty, "url", location "country", codec "codec" and bitrate
// "bitrate". A station without a name or a URL is left out.
ParsedStations ParseRadioBrowserStations(std::string_view json);

struct ParsedCountries {
  std::vector<std::string> names;  // in the order of the answer
  JsonListOutcome outcome = JsonListOutcome::kNotAList;
};

// The "name" of each object, trimmed, empty ones left out; no sorting, no
// de-duplication (the answer is ordered by station count).
ParsedCountries ParseRadioBrowserCountries(std::string_view json);

}  // namespace harkwell
