// yt-dlp's JSON lines parsed as JSON: it writes every non-ASCII character as
// \uXXXX and any field may be null or a number.
#include "youtube/ytdlp_entries.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include <nlohmann/json.hpp>

namespace harkwell {
namespace {

// A missing key, null, a boolean, a float, an array or an object all give empty text. Integers are
// written in decimal, so a numeric id still counts as text.
std::string FieldText(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return std::to_string(found->get<long long>());
  if (found->is_number_unsigned()) return std::to_string(found->get<unsigned long long>());
  return {};
}

// Later keys are only fallbacks. For example, "id": null with "video_id": "abc" gives "abc".
std::string FirstText(const nlohmann::json& entry, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (std::string text = FieldText(entry, key); !text.empty()) return text;
  }
  return {};
}

std::string Duration(const nlohmann::json& entry) {
  // "duration_string" wins whenever it is non-empty.
  if (std::string text = FieldText(entry, "duration_string"); !text.empty()) return text;
  const auto seconds = entry.find("duration");
  if (seconds == entry.end()) return {};
  // A numeric duration, whole or fractional, is formatted here; any other non-null value goes
  // through FieldText.
  if (seconds->is_number()) return DurationText(seconds->get<double>());
  return FieldText(entry, "duration");
}

}  // namespace

std::string DurationText(double seconds) {
  // Non-finite, negative and very large values give empty text, which also keeps the cast to long
  // long in range.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e9) return {};
  const auto whole = static_cast<long long>(seconds);
  // A worked case: 3723.9 is truncated to 3723, which gives 1 hour, 2 minutes and 3 seconds, so
  // the text is "1:02:03"; 213 gives "3:33".
  const long long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
  }
  return text;
}

std::vector<VideoResult> ParseYtdlpEntries(std::string_view output) {
  std::vector<VideoResult> results;
  while (!output.empty()) {
    // When there is no final line feed, end is npos: the substr takes the rest and remove_prefix
    // empties output, which ends the loop.
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Lines that are not objects, such as warnings, are skipped before any parsing.
    if (!line.starts_with('{')) continue;
    // With allow_exceptions false, bad JSON gives a discarded value instead of throwing, so one
    // broken line does not lose the others.
    const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_discarded() || !entry.is_object()) continue;
    VideoResult result{FirstText(entry, {"id", "video_id", "display_id"}), FirstText(entry, {"title", "fulltitle"}),
                       FirstText(entry, {"channel", "uploader", "uploader_id", "channel_id"}), Duration(entry)};
    // An entry without an id or a title is dropped, and the entries keep yt-dlp's order.
    if (!result.id.empty() && !result.title.empty()) results.push_back(std::move(result));
  }
  return results;
}

}  // namespace harkwell
