// Reading station playlists. Bodies are UTF-8 bytes; keys are found in a
// lower-cased copy and values taken from the body itself, so their letter case
// survives.
#include "radio/stream_playlists.h"

#include <string>

#include "playlist/text_decoding.h"

namespace harkwell {
namespace {

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A playlist line: leading spaces and tabs, trailing spaces, tabs and CR removed.
std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

template <typename Visit>
void ForEachLine(std::string_view body, Visit visit) {
  while (!body.empty()) {
    const std::size_t end = body.find('\n');
    visit(TrimLine(body.substr(0, end)));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
}

// The value after `key` (found in `lower`), up to the line's end, trimmed of
// spaces and tabs; nothing when the key is absent.
bool ValueAfter(std::string_view body, std::string_view lower, std::string_view key, std::string& value) {
  const std::size_t at = lower.find(key);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = body.substr(at + key.size());
  value = std::string(TrimSpacesAndTabs(rest.substr(0, rest.find_first_of("\r\n"))));
  return true;
}

// A label as shown: UTF-8, or the Windows-1252 many station playlists are
// written in; the fallback when it is empty or cannot be read.
std::string LabelText(std::string_view title, std::string fallback) {
  const auto decoded = DecodePlaylistText(TrimSpacesAndTabs(title));
  return decoded && !decoded->empty() ? *decoded : fallback;
}

// "File1".."File20" (gaps allowed) with "TitleN" or "Stream N" as labels.
std::vector<StreamChoice> PlsEntries(std::string_view body) {
  std::vector<StreamChoice> entries;
  const std::string lower = AsciiLower(body);
  for (int index = 1; index <= 20; ++index) {
    const std::string number = std::to_string(index);
    std::string url;
    if (!ValueAfter(body, lower, "file" + number + "=", url) || url.empty()) continue;
    std::string title;
    ValueAfter(body, lower, "title" + number + "=", title);
    entries.push_back({std::move(url), LabelText(title, "Stream " + number)});
  }
  return entries;
}

}  // namespace

bool IsPlaylistUrl(std::string_view url) {
  std::string path = AsciiLower(url.substr(0, url.find('?')));
  return (path.size() >= 5 && (EndsWith(path, ".m3u") || EndsWith(path, ".pls"))) ||
         (path.size() >= 6 && EndsWith(path, ".m3u8"));
}

bool IsHlsBody(std::string_view body) {
  bool found = false;
  ForEachLine(body, [&](std::string_view line) { found = found || line.starts_with("#EXT-X-"); });
  return found;
}

std::string ExtractFirstStreamUrl(std::string_view body) {
  // A PLS whose File1 is empty still plays its next entry.
  if (body.size() >= 10 && AsciiLower(body).find("[playlist]") != std::string::npos) {
    const std::vector<StreamChoice> entries = PlsEntries(body);
    if (!entries.empty()) return entries.front().url;
  }
  std::string first;
  ForEachLine(body, [&](std::string_view line) {
    if (first.empty() && !line.starts_with('#') && line.size() > 3 && line.starts_with("http")) {
      first = std::string(line);
    }
  });
  if (!first.empty()) return first;
  if (body.starts_with("http")) return std::string(body.substr(0, body.find_first_of("\r\n \t")));
  return {};
}

std::vector<StreamChoice> ParseStreamList(std::string_view body) {
  if (body.size() > 9 && AsciiLower(body).find("[playlist]") != std::string::npos) {
    std::vector<StreamChoice> entries = PlsEntries(body);
    if (!entries.empty()) return entries;
  }
  std::vector<StreamChoice> choices;
  std::string pendingTitle;
  ForEachLine(body, [&](std::string_view line) {
    if (line.size() > 7 && line.starts_with("#EXTINF:")) {
      const std::size_t comma = line.find(',');
      if (comma != std::string_view::npos && comma + 1 < line.size()) {
        pendingTitle = std::string(line.substr(comma + 1));
        return;
      }
    }
    if (line.starts_with('#') || line.size() < 4) return;
    if (!line.starts_with("http")) return;
    std::string label = LabelText(pendingTitle, "Stream " + std::to_string(choices.size() + 1));
    choices.push_back({std::string(line), std::move(label)});
    pendingTitle.clear();
  });
  return choices;
}

}  // namespace harkwell
