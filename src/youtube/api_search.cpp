// The Data API search: the answer is parsed as JSON and each video id is
// paired with the snippet of its own item, whatever order the keys come in.
#include "youtube/api_search.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "support/log.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

// The code point an entity's name stands for (without "&" and ";"), or 0.
std::uint32_t EntityCodePoint(std::string_view name) {
  // Only these six names are known; any other named entity gives 0, and DecodeHtmlEntities then
  // leaves it as written.
  static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xa0}};
  for (const auto& [entity, codePoint] : kNamed) {
    if (name == entity) return codePoint;
  }
  // Numeric forms: "#39" is read as decimal, "#x27" or "#X27" as hex, and both give 39.
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  // All the digits must be consumed and at least one must exist: "#", "#x", "#12a" and an
  // overflowing number all give 0.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  // Values above the last Unicode code point or in the surrogate range have no UTF-8 form and give
  // 0; "#0" also gives 0, so it stays undecoded.
  if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return value;
}

// Empty when the key is missing or its value is not a string, so callers need no type checks.
std::string StringAt(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The reason Google gives for a refusal ("quotaExceeded", "keyInvalid").
std::string ErrorReason(std::string_view body) {
  // With allow_exceptions false, bad JSON yields a discarded value instead of throwing.
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return {};
  const auto error = answer.find("error");
  if (error == answer.end() || !error->is_object()) return {};
  const auto errors = error->find("errors");
  // The first entry of error.errors supplies the reason; otherwise error.status is used; any other
  // shape gives an empty reason.
  if (errors != error->end() && errors->is_array() && !errors->empty() && errors->front().is_object()) {
    return StringAt(errors->front(), "reason");
  }
  return StringAt(*error, "status");
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char character : text) {
    // Taken as unsigned so bytes of multi-byte UTF-8 index kHex correctly: "é" (bytes C3 A9)
    // becomes "%C3%A9", a space becomes "%20".
    const auto byte = static_cast<unsigned char>(character);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      encoded.push_back(character);
    } else {
      encoded += {'%', kHex[byte >> 4], kHex[byte & 0x0f]};
    }
  }
  return encoded;
}

std::string DecodeHtmlEntities(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    decoded.append(text.substr(at, amp - at));
    // An "&" is decoded only when a ";" follows within 12 characters and the name is known;
    // otherwise the "&" alone is kept and scanning resumes just after it, so "&&amp;" gives "&&".
    const std::size_t semicolon = text.find(';', amp);
    const std::uint32_t codePoint =
        semicolon == std::string_view::npos || semicolon - amp > 12 ? 0 : EntityCodePoint(text.substr(amp + 1, semicolon - amp - 1));
    if (codePoint == 0) {
      decoded.push_back('&');
      at = amp + 1;
      continue;
    }
    AppendUtf8(decoded, codePoint);
    at = semicolon + 1;
  }
  // Appends what follows the last decoded entity, or the whole text when no "&" was found.
  decoded.append(text.substr(std::min(at, text.size())));
  return decoded;
}

std::string ApiSearchUrl(std::string_view apiBase, std::string_view query, std::string_view apiKey,
                         std::string_view pageToken) {
  while (!apiBase.empty() && apiBase.back() == '/') apiBase.remove_suffix(1);
  std::string url = std::string(apiBase) + "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=" +
                    PercentEncode(query) + "&key=" + PercentEncode(apiKey);
  // An empty token asks for the first page.
  if (!pageToken.empty()) url += "&pageToken=" + PercentEncode(pageToken);
  return url;
}

std::optional<ApiSearchPage> ParseApiSearchAnswer(std::string_view body) {
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  // Fails only on the body's shape; an items array with no usable entries still yields a page with
  // empty results.
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  const auto items = answer.find("items");
  if (items == answer.end() || !items->is_array()) return std::nullopt;
  ApiSearchPage page;
  page.nextPageToken = StringAt(answer, "nextPageToken");
  for (const nlohmann::json& item : *items) {
    if (!item.is_object()) continue;
    const auto id = item.find("id");
    const auto snippet = item.find("snippet");
    // Items lacking an object id or snippet are skipped rather than failing the whole page.
    if (id == item.end() || !id->is_object() || snippet == item.end() || !snippet->is_object()) continue;
    VideoResult result{StringAt(*id, "videoId"), DecodeHtmlEntities(StringAt(*snippet, "title")),
                       DecodeHtmlEntities(StringAt(*snippet, "channelTitle")), {}};
    if (!result.id.empty() && !result.title.empty()) page.results.push_back(std::move(result));
  }
  return page;
}

std::optional<ApiSearchPage> ApiSearch(const FetchFunction& fetch, std::string_view apiBase,
                                       std::string_view apiKey, std::string_view query,
                                       std::string_view pageToken, const std::atomic<bool>* cancel) {
  // No request is made without a fetch function or a key.
  if (!fetch || apiKey.empty()) return std::nullopt;
  const FetchedAnswer answer = fetch(ApiSearchUrl(apiBase, query, apiKey, pageToken), cancel);
  if (!answer.received) {
    LogLine("YouTube", "API search: no answer");
    return std::nullopt;
  }
  if (answer.status != 200) {
    // Only the status and the body's error reason are written; the URL, which carries the key, is
    // not.
    LogFormat("YouTube", "API search: status %ld (%s)", answer.status, ErrorReason(answer.body).c_str());
    return std::nullopt;
  }
  std::optional<ApiSearchPage> page = ParseApiSearchAnswer(answer.body);
  // An empty page counts as failure here, unlike in ParseApiSearchAnswer, so callers never receive
  // a page without results.
  if (!page || page->results.empty()) {
    LogLine("YouTube", page ? "API search: no videos" : "API search: unreadable answer");
    return std::nullopt;
  }
  return page;
}

}  // namespace harkwell
