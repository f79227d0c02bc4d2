// Subscription lists in OPML, the format podcast apps exchange: reading the
// feeds out of any app's export, and writing the program's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/library_database.h"

namespace harkwell {

inline constexpr std::uintmax_t kOpmlFileLimitBytes = 10485760;

struct OpmlOutline {
  std::string title;  // empty when the outline names none
  std::string url;    // an http(s) feed URL
};

// Every outline with a feed URL (xmlUrl, in any letter case), in document
// order, category outlines included; titles from text, else title. Values
// have their entities decoded; feed://-style links become http(s).
std::vector<OpmlOutline> ParseOpml(std::string_view bytes);
// The file's outlines; none when it cannot be read, is empty or is larger
// than 10,485,760 bytes.
std::vector<OpmlOutline> ReadOpmlFile(const std::filesystem::path& path);

// The program's export: a UTF-8 byte order mark, an OPML 2.0 document, one
// rss outline per subscription in list order.
std::string OpmlDocument(const std::vector<PodcastSubscriptionRow>& subscriptions);
// Writes OpmlDocument to `path` (replacing it whole); false on failure.
bool WriteOpmlFile(const std::filesystem::path& path, const std::vector<PodcastSubscriptionRow>& subscriptions);

}  // namespace harkwell
