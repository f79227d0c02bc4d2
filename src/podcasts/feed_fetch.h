// Fetching a feed and reading it, and fetching a chapters file: the network
// half of the podcast engine, run on worker threads.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "base/player_control.h"
#include "podcasts/feed.h"
#include "podcasts/fetch_report.h"
#include "podcasts/web_fetch.h"

namespace harkwell {

struct FeedFetchResult {
  bool ok = false;  // at least one episode was read
  Feed feed;
  FetchReport report;
  // Where the feed lives from now on when its publisher moved it (a
  // permanent redirect or itunes:new-feed-url); empty when it did not move.
  std::string movedTo;
};

struct FeedFetchOptions {
  // Used for this fetch and its redirects to the same host only.
  std::string userName;
  std::string password;
  const std::atomic<bool>* cancel = nullptr;
  std::uint64_t maxBodyBytes = kFeedBodyLimitBytes;
  long totalTimeoutSeconds = kRequestTimeoutSeconds;

  // No login, the usual limits, abandoned when `flag` is set.
  static FeedFetchOptions CancelledBy(const std::atomic<bool>& flag) {
    FeedFetchOptions options;
    options.cancel = &flag;
    return options;
  }
};

// Fetches `url` (http or https only) and reads its episodes. Any status's
// body is read (a 404 page gives zero items); a transfer that failed or was
// cut is read as nothing.
FeedFetchResult FetchFeed(const WebFetch& fetch, std::string_view url, const FeedFetchOptions& options = {});

// The chapters of a JSON chapters file; empty on any failure.
std::vector<ChapterMark> FetchChapters(const WebFetch& fetch, std::string_view url,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace harkwell
