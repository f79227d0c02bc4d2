// Station and country records of Radio Browser's JSON answers.
#include "radio/radio_browser_answers.h"

#include <array>

#include "radio/url_text.h"

namespace harkwell {
namespace {

// These values index both kStationKeys and the fields span, so their order must match the array's.
enum StationKey { kName, kUrlResolved, kUrl, kCountry, kCodec, kBitrate };
constexpr std::array<std::string_view, 6> kStationKeys = {"name",    "url_resolved", "url",
                                                           "country", "codec",        "bitrate"};

// A numeric value counts as no text, so "name": 5 gives an empty name and drops the station. The
// text is moved out, so each field is read only once.
std::string TextOf(JsonField& field) { return field.number ? std::string() : std::move(field.text); }

}  // namespace

ParsedStations ParseRadioBrowserStations(std::string_view json) {
  ParsedStations parsed;
  parsed.outcome = ForEachJsonRecord(json, kStationKeys, [&](std::span<JsonField> fields) {
    StationResult station;
    station.name = TrimmedText(TextOf(fields[kName]));
    // "url_resolved" is preferred; when it is missing or blank, "url" is used.
    station.url = TrimmedText(TextOf(fields[kUrlResolved]));
    if (station.url.empty()) station.url = TrimmedText(TextOf(fields[kUrl]));
    if (station.name.empty() || station.url.empty()) return;
    station.location = TrimmedText(TextOf(fields[kCountry]));
    station.codec = TrimmedText(TextOf(fields[kCodec]));
    // IntegerOf turns 128 or "128kbps" into 128, and a missing field into 0.
    station.bitrateKbps = IntegerOf(fields[kBitrate]);
    station.source = StationSource::kRadioBrowser;
    parsed.stations.push_back(std::move(station));
  });
  return parsed;
}

ParsedCountries ParseRadioBrowserCountries(std::string_view json) {
  static constexpr std::array<std::string_view, 1> kKeys = {"name"};
  ParsedCountries parsed;
  parsed.outcome = ForEachJsonRecord(json, kKeys, [&](std::span<JsonField> fields) {
    // Empty names are dropped, but repeated names are kept in the answer's order.
    std::string name = TrimmedText(TextOf(fields[0]));
    if (!name.empty()) parsed.names.push_back(std::move(name));
  });
  return parsed;
}

}  // namespace harkwell
