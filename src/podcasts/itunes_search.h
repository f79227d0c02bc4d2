// Finding podcasts by name through the iTunes Search API, whose address is
// the setting ITunesSearchBase.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "podcasts/web_fetch.h"

namespace harkwell {

inline constexpr std::size_t kSearchTermCharacters = 255;
inline constexpr int kSearchResultLimit = 25;

struct PodcastSearchResult {
  std::string name;
  std::string feedUrl;
  std::string artist;
};

// The search term as a query value: ASCII letters, digits and "-._~" stay,
// a space becomes '+', every other byte of its UTF-8 form is %XX.
std::string EncodeSearchTerm(std::string_view term);
// `base` + "/search?term=...&media=podcast&limit=25"; empty when `base` is
// not an http(s) URL.
std::string PodcastSearchUrl(std::string_view base, std::string_view term);
// The results of an answer (JSON, possibly after blank lines); results
// without a name or an http(s) feed URL are left out.
std::vector<PodcastSearchResult> ParseSearchAnswer(std::string_view body);
// "Name - Artist", or the name alone.
std::string SearchResultLine(const PodcastSearchResult& result);

std::vector<PodcastSearchResult> SearchPodcasts(const WebFetch& fetch, std::string_view base, std::string_view term,
                                                const std::atomic<bool>* cancel = nullptr);

}  // namespace harkwell
