// iHeartRadio answers are small (at most 20 stations): read into a document
// that keeps the members' order, never throwing.
#include "radio/iheart_answers.h"

#include <algorithm>
#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "radio/url_text.h"

namespace harkwell {
namespace {

using Json = nlohmann::ordered_json;

// Deeper than any real answer; guards the search below against hostile nesting.
constexpr int kMaxSearchDepth = 32;

// With allow_exceptions false, malformed text gives a discarded value instead of throwing, and the
// catch covers anything else thrown. A discarded value is not an object, so StationList and
// FindStreams find nothing in it.
Json Parse(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end(), nullptr, false);
  } catch (...) {
    return Json(Json::value_t::discarded);
  }
}

// A string as it stands, a number as its decimal text, anything else empty.
std::string ScalarText(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  // An integer id becomes its decimal text, so 4417 gives "4417". A float, boolean or null gives
  // empty text, so a station with such an id is dropped by ParseIHeartSearch.
  if (found->is_number_integer()) return std::to_string(found->get<long long>());
  if (found->is_number_unsigned()) return std::to_string(found->get<unsigned long long>());
  return {};
}

const Json* ArrayAt(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? &*found : nullptr;
}

const Json* StationList(const Json& root, bool& hasHits) {
  // "hits" is checked first and is the only shape that sets hasHits. The "results.stations" and
  // top-level "stations" shapes give stations but leave hasHits false, so SearchIHeart still asks
  // v3.
  if (const Json* hits = ArrayAt(root, "hits")) {
    hasHits = true;
    return hits;
  }
  if (root.is_object()) {
    const auto results = root.find("results");
    if (results != root.end()) {
      // ArrayAt rejects a "results" value that is not an object.
      if (const Json* stations = ArrayAt(*results, "stations")) return stations;
    }
  }
  return ArrayAt(root, "stations");
}

StationResult StationFrom(const Json& object) {
  StationResult station;
  station.name = TrimmedText(ScalarText(object, "name"));
  // The description is used only when "name" is missing, non-scalar or blank after trimming.
  if (station.name.empty()) station.name = TrimmedText(ScalarText(object, "description"));
  station.stationId = TrimmedText(ScalarText(object, "id"));
  const std::string city = TrimmedText(ScalarText(object, "city"));
  const std::string state = TrimmedText(ScalarText(object, "state"));
  station.location = city;
  // City "Austin" with state "TX" gives "Austin, TX"; only a state gives "TX"; only a city gives
  // "Austin".
  if (!state.empty()) station.location += (city.empty() ? "" : ", ") + state;
  const std::string callLetters = TrimmedText(ScalarText(object, "callLetters"));
  // The search is case-sensitive. Name "Kiss FM" with call letters "KISS" becomes "KISS - Kiss
  // FM", while "WXYZ Radio" with "WXYZ" stays as it is. A nameless station gets no prefix and is
  // dropped later.
  if (!callLetters.empty() && !station.name.empty() && station.name.find(callLetters) == std::string::npos) {
    station.name = callLetters + " - " + station.name;
  }
  station.source = StationSource::kIHeart;
  return station;
}

// The first object named "streams", members visited in document order.
const Json* FindStreams(const Json& node, int depth) {
  // Callers start at depth 0, so nodes more than 32 levels down are never searched.
  if (depth > kMaxSearchDepth) return nullptr;
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      // A "streams" member that is not an object is searched into like any other value, and the
      // first match wins depth-first.
      if (key == "streams" && value.is_object()) return &value;
      if (const Json* found = FindStreams(value, depth + 1)) return found;
    }
  } else if (node.is_array()) {
    for (const Json& value : node) {
      if (const Json* found = FindStreams(value, depth + 1)) return found;
    }
  }
  return nullptr;
}

}  // namespace

ParsedIHeartSearch ParseIHeartSearch(std::string_view json) {
  ParsedIHeartSearch parsed;
  const Json root = Parse(json);
  const Json* list = StationList(root, parsed.hasHits);
  if (list == nullptr) return parsed;
  for (const Json& object : *list) {
    if (!object.is_object()) continue;
    StationResult station = StationFrom(object);
    // Both name and id must be non-empty; other members of the object are ignored.
    if (!station.name.empty() && !station.stationId.empty()) parsed.stations.push_back(std::move(station));
  }
  return parsed;
}

std::vector<StreamChoice> ParseIHeartStreams(std::string_view json) {
  // The order of this array sets the order of the returned choices and the label each URL keeps.
  static constexpr std::array<std::pair<const char*, const char*>, 8> kStreamKeys = {{
      {"shoutcast_stream", "Shoutcast"},
      {"secure_shoutcast_stream", "Shoutcast (Secure)"},
      {"pls_stream", "PLS"},
      {"hls_stream", "HLS"},
      {"stw_stream", "STW"},
      {"flv_stream", "FLV"},
      {"secure_pls_stream", "PLS (Secure)"},
      {"secure_hls_stream", "HLS (Secure)"},
  }};
  std::vector<StreamChoice> choices;
  const Json root = Parse(json);
  const Json* streams = FindStreams(root, 0);
  if (streams == nullptr) return choices;
  for (const auto& [key, label] : kStreamKeys) {
    std::string url = TrimmedText(ScalarText(*streams, key));
    // A URL repeated under a later key is listed once, with the label of its first key.
    const bool known = std::any_of(choices.begin(), choices.end(),
                                   [&](const StreamChoice& choice) { return choice.url == url; });
    if (!url.empty() && !known) choices.push_back({std::move(url), label});
  }
  return choices;
}

}  // namespace harkwell
