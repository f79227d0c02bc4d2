// nlohmann-json without exceptions: a document that does not parse is
// discarded, and every field is checked for its type before use.
#include "podcasts/json_chapters.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace harkwell {
namespace {

// A missing startTime means 0. A number is taken as is. A string is read by strtod from its start,
// so "90.5" gives 90.5 and "12abc" gives 12, while "abc" is rejected. NaN, infinity and negative
// values are rejected too, and a rejection drops the chapter.
std::optional<double> StartSeconds(const nlohmann::json& chapter) {
  const auto found = chapter.find("startTime");
  if (found == chapter.end()) return 0.0;
  double seconds = 0.0;
  if (found->is_number()) {
    seconds = found->get<double>();
  } else if (found->is_string()) {
    const std::string& text = found->get_ref<const std::string&>();
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return seconds;
}

}  // namespace

std::vector<ChapterMark> ParseJsonChapters(std::string_view json) {
  std::vector<ChapterMark> chapters;
  // Parsing runs without exceptions: invalid JSON comes back discarded, and that or a top level
  // that is not an object gives no chapters.
  const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return chapters;
  const auto list = document.find("chapters");
  if (list == document.end() || !list->is_array()) return chapters;
  for (const nlohmann::json& chapter : *list) {
    if (!chapter.is_object()) continue;
    const auto toc = chapter.find("toc");
    // Only a boolean false hides a chapter; a missing toc, or a toc that is not a boolean, keeps
    // it.
    if (toc != chapter.end() && toc->is_boolean() && !toc->get<bool>()) continue;
    const std::optional<double> start = StartSeconds(chapter);
    if (!start) continue;
    const auto title = chapter.find("title");
    chapters.push_back({*start, title != chapter.end() && title->is_string() ? title->get<std::string>() : ""});
  }
  // The stable sort keeps file order among chapters that start at the same second.
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const ChapterMark& a, const ChapterMark& b) { return a.startSeconds < b.startSeconds; });
  return chapters;
}

}  // namespace harkwell
