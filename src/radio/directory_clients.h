// The three directory searches and Radio Browser's country list. Each call
// blocks for its requests and runs on a worker thread; failures of any kind
// give an empty answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radio/directory_fetch.h"
#include "radio/station_result.h"

namespace harkwell {

// "/json/stations/search?limit=100&hidebroken=true" with "&name=" for a term
// and "&country=" for a country; a country alone is ordered by click count.
std::string RadioBrowserSearchPath(std::string_view term, std::string_view country);
inline constexpr const char* kRadioBrowserCountriesPath =
    "/json/countries?hidebroken=true&order=stationcount&reverse=true";
std::string TuneInSearchPath(std::string_view term);
std::string IHeartLiveStationsPath(std::string_view term);
std::string IHeartSearchAllPath(std::string_view term);
std::string IHeartStationPath(std::string_view stationId);

// Asks `servers` in the given order until one answers with a station list (an
// empty list is an answer; an error status, a page that is not a list or a
// failed request sends the search on to the next server).
std::vector<StationResult> SearchRadioBrowser(const FetchContext& context, const std::vector<std::string>& servers,
                                              std::string_view term, std::string_view country);
std::vector<StationResult> SearchTuneIn(const FetchContext& context, std::string_view base, std::string_view term);
// The v2 live-station search; the v3 search when the first answer failed or
// has no "hits" list.
std::vector<StationResult> SearchIHeart(const FetchContext& context, std::string_view base, std::string_view term);

// The country names of the first server that answers with a list; nothing
// when none does (so a later opening of the dialog tries again).
std::optional<std::vector<std::string>> LoadCountryNames(const FetchContext& context,
                                                         const std::vector<std::string>& servers);

}  // namespace harkwell
