// Building the directories' requests and reading their answers.
#include "radio/directory_clients.h"

#include "radio/iheart_answers.h"
#include "radio/query_encoding.h"
#include "radio/radio_browser_answers.h"
#include "radio/tunein_answers.h"

namespace harkwell {
namespace {

// A list that broke off after some records still gives them; one that broke
// off before any, or is no list at all, counts as no answer.
bool IsUsableList(JsonListOutcome outcome, bool any) {
  // For a search, an answer cut off after 40 records gives those 40 rather than asking another
  // server, while a complete but empty array still counts as an answer and stops the loop.
  return outcome == JsonListOutcome::kComplete || (outcome == JsonListOutcome::kBroken && any);
}

}  // namespace

std::string RadioBrowserSearchPath(std::string_view term, std::string_view country) {
  // The fixed parameters come first, so each optional one is appended with "&". For example, term
  // "jazz fm" and no country give "/json/stations/search?limit=100&hidebroken=true&name=jazz+fm".
  std::string path = "/json/stations/search?limit=100&hidebroken=true";
  if (!term.empty()) path += "&name=" + UrlEncodeQuery(term);
  if (!country.empty()) {
    path += "&country=" + UrlEncodeQuery(country);
    // The click-count ordering is added only when the country is the sole filter; with a term the
    // directory's own order is kept.
    if (term.empty()) path += "&order=clickcount&reverse=true";
  }
  return path;
}

std::string TuneInSearchPath(std::string_view term) { return "/Search.ashx?query=" + UrlEncodeQuery(term); }

std::string IHeartLiveStationsPath(std::string_view term) {
  return "/api/v2/content/liveStations?countryCode=US&limit=20&q=" + UrlEncodeQuery(term);
}

std::string IHeartSearchAllPath(std::string_view term) {
  return "/api/v3/search/all?keywords=" + UrlEncodeQuery(term) + "&startIndex=0&maxRows=20";
}

// The id comes from an answer: encoded, so it can only ever name a station.
std::string IHeartStationPath(std::string_view stationId) {
  return "/api/v2/content/liveStations/" + UrlEncodeQuery(stationId);
}

std::vector<StationResult> SearchRadioBrowser(const FetchContext& context, const std::vector<std::string>& servers,
                                              std::string_view term, std::string_view country) {
  const std::string path = RadioBrowserSearchPath(term, country);
  // The path is built once and joined to each server base in turn. A failed request, a non-2xx
  // status or an unusable list falls through to the next server.
  for (const std::string& server : servers) {
    // Checked before each server, so a cancel ends the loop without another request; Get itself
    // also returns an empty response once the flag is set.
    if (context.cancel.load()) break;
    const FetchResponse response = context.Get(server + path);
    if (!response.Succeeded()) continue;
    ParsedStations parsed = ParseRadioBrowserStations(response.body);
    if (IsUsableList(parsed.outcome, !parsed.stations.empty())) return std::move(parsed.stations);
  }
  return {};
}

std::vector<StationResult> SearchTuneIn(const FetchContext& context, std::string_view base, std::string_view term) {
  // An empty base gives no results without making any request.
  if (base.empty()) return {};
  const FetchResponse response = context.Get(std::string(base) + TuneInSearchPath(term));
  if (!response.Succeeded()) return {};
  // There is a single server here and the parse outcome is not checked: whatever stations the
  // parser read are returned.
  return ParseTuneInOutlines(response.body).stations;
}

std::vector<StationResult> SearchIHeart(const FetchContext& context, std::string_view base, std::string_view term) {
  if (base.empty()) return {};
  const std::string host(base);
  FetchResponse response = context.Get(host + IHeartLiveStationsPath(term), {kAcceptJsonHeader});
  ParsedIHeartSearch parsed;
  // A failed first request leaves `parsed` default-constructed, with hasHits false, so the v3
  // request follows.
  if (response.Succeeded()) parsed = ParseIHeartSearch(response.body);
  // A v2 answer whose "hits" list is empty still stops here and returns no stations.
  if (!parsed.hasHits) {
    response = context.Get(host + IHeartSearchAllPath(term), {kAcceptJsonHeader});
    // The v3 answer replaces everything the first parse found, including stations read from a
    // non-"hits" shape. A failed v3 request gives an empty result.
    parsed = response.Succeeded() ? ParseIHeartSearch(response.body) : ParsedIHeartSearch{};
  }
  return std::move(parsed.stations);
}

std::optional<std::vector<std::string>> LoadCountryNames(const FetchContext& context,
                                                         const std::vector<std::string>& servers) {
  for (const std::string& server : servers) {
    // The cancel check runs between servers; a cancelled load returns nullopt, not an empty list.
    if (context.cancel.load()) break;
    const FetchResponse response = context.Get(server + kRadioBrowserCountriesPath);
    if (!response.Succeeded()) continue;
    ParsedCountries parsed = ParseRadioBrowserCountries(response.body);
    // A complete but empty country list returns an engaged empty vector, so the caller counts it
    // as loaded and does not retry.
    if (IsUsableList(parsed.outcome, !parsed.names.empty())) return std::move(parsed.names);
  }
  return std::nullopt;
}

}  // namespace harkwell
