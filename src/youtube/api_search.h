// The video search of the YouTube Data API: the request address, reading
// the answer, and one search through a fetch function (the program's HTTP
// client in the program, anything in tests). Worker threads only.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "youtube/video_result.h"

namespace harkwell {

// What a GET brought back: whether a response came at all, its status and body.
struct FetchedAnswer {
  bool received = false;
  long status = 0;
  std::string body;
};
using FetchFunction = std::function<FetchedAnswer(const std::string& url, const std::atomic<bool>* cancel)>;

struct ApiSearchPage {
  std::vector<VideoResult> results;
  std::string nextPageToken;  // empty: no further page
};

// "<api base>/youtube/v3/search?part=snippet&type=video&maxResults=25&q=<query>
// &key=<key>[&pageToken=<token>]", each value percent-encoded.
std::string ApiSearchUrl(std::string_view apiBase, std::string_view query, std::string_view apiKey,
                         std::string_view pageToken);
// UTF-8 bytes; letters, digits, "-", ".", "_" and "~" stay, every other byte
// becomes "%XX".
std::string PercentEncode(std::string_view text);
// The API writes titles HTML-escaped: "&amp;", "&quot;", "&#39;", "&#x27;"...
std::string DecodeHtmlEntities(std::string_view text);

// Each item's `id.videoId` with the same item's `snippet.title` and
// `snippet.channelTitle`; an item without a video id or a title is left out.
// Nothing when the body is not a JSON object with an `items` array.
std::optional<ApiSearchPage> ParseApiSearchAnswer(std::string_view body);

// One page; nothing when the request fails, the status is not 200 (a 403
// "quotaExceeded" among others), the answer is unreadable or lists no video.
// The key never reaches the log.
std::optional<ApiSearchPage> ApiSearch(const FetchFunction& fetch, std::string_view apiBase,
                                       std::string_view apiKey, std::string_view query,
                                       std::string_view pageToken, const std::atomic<bool>* cancel);

}  // namespace harkwell
