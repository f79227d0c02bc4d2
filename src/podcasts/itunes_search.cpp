// The search request and the reading of its JSON answer. The answer is
// read with a JSON parser, so escaped names ("\u00e9", "\"") come out right.
#include "net/url.h"
#include "podcasts/itunes_search.h"

#include <nlohmann/json.hpp>

#include "podcasts/url_text.h"
#include "podcasts/xml_text.h"

namespace harkwell {
namespace {

// Gives the named member trimmed of blanks, or an empty string when the member is missing or is
// not a JSON string (a number or null counts as missing), so callers only have to test for empty.
std::string StringField(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? std::string(TrimBlanks(found->get<std::string>())) : std::string();
}

}  // namespace

// Works byte by byte, so a multi-byte UTF-8 character becomes one %XX per byte; for example "rock
// & roll" gives "rock+%26+roll".
std::string EncodeSearchTerm(std::string_view term) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : term) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      // The high nibble is written first, then the low one: '&' (0x26) gives '2' then '6'.
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::string PodcastSearchUrl(std::string_view base, std::string_view term) {
  base = TrimBlanks(base);
  // An empty URL is the failure signal that SearchPodcasts checks before it fetches anything.
  if (!net::IsHttpUrl(base)) return {};
  return net::JoinUrl(base, "/search?term=" + EncodeSearchTerm(term) + "&media=podcast&limit=" +
                                std::to_string(kSearchResultLimit));
}

std::vector<PodcastSearchResult> ParseSearchAnswer(std::string_view body) {
  std::vector<PodcastSearchResult> results;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  // With exceptions disabled, a malformed body comes back as a discarded value instead of
  // throwing; that, or any top level that is not an object, gives no results.
  const nlohmann::json answer = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return results;
  const auto list = answer.find("results");
  if (list == answer.end() || !list->is_array()) return results;
  for (const nlohmann::json& item : *list) {
    if (!item.is_object()) continue;
    PodcastSearchResult result{StringField(item, "collectionName"), StringField(item, "feedUrl"),
                               StringField(item, "artistName")};
    // Results keep their answer order. One without a name, or whose feed URL is not http(s), is
    // dropped, so each kept result can be subscribed to.
    if (result.name.empty() || !net::IsHttpUrl(result.feedUrl)) continue;
    results.push_back(std::move(result));
  }
  return results;
}

std::string SearchResultLine(const PodcastSearchResult& result) {
  return result.artist.empty() ? result.name : result.name + " - " + result.artist;
}

std::vector<PodcastSearchResult> SearchPodcasts(const WebFetch& fetch, std::string_view base, std::string_view term,
                                                const std::atomic<bool>* cancel) {
  WebRequest request;
  request.url = PodcastSearchUrl(base, term);
  // No request is made when the search base setting is not an http(s) URL.
  if (request.url.empty()) return {};
  request.maxBodyBytes = kSmallAnswerLimitBytes;
  request.cancel = cancel;
  const WebResponse response = fetch(request);
  // A fetch that does not succeed gives an empty list, which looks the same to callers as an
  // answer with no matches.
  if (!response.Succeeded()) return {};
  return ParseSearchAnswer(response.body);
}

}  // namespace harkwell
