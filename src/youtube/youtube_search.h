// Finding videos: a page of the Data API when a key is set and it answers,
// otherwise yt-dlp's search, paged by asking yt-dlp for 50 more each time and
// keeping only the videos not shown yet; and a playlist's videos. Worker
// threads only: every call may wait for yt-dlp or the network.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "youtube/api_search.h"
#include "youtube/video_result.h"
#include "youtube/ytdlp_command.h"

namespace harkwell {

// The page token that means "ask yt-dlp again for more".
inline constexpr std::string_view kYtdlpPageToken = "ytdlp";
inline constexpr int kYtdlpPageSize = 50;

// What a search may use, copied for the worker.
struct SearchServices {
  YtdlpProgram ytdlp;
  std::string apiKey;  // empty: no API search
  std::string apiBase;
  FetchFunction fetch;  // empty: no API search
  const std::atomic<bool>* cancel = nullptr;
};

struct SearchRequest {
  std::string query;
  std::string pageToken;  // empty for the first page
  int ytdlpCount = 0;     // results asked of yt-dlp by the last yt-dlp search
  std::vector<std::string> shownIds;  // the ids listed so far
};

struct SearchOutcome {
  bool succeeded = false;
  std::vector<VideoResult> results;  // the new page
  std::string nextPageToken;         // empty: no further page
  int ytdlpCount = 0;
};

SearchOutcome YouTubeSearch(const SearchRequest& request, const SearchServices& services);

// yt-dlp's first `count` results for `query` (cleaned with CleanSearchText);
// nothing when yt-dlp fails or finds nothing.
std::optional<std::vector<VideoResult>> YtdlpSearch(std::string_view query, int count, const YtdlpProgram& ytdlp,
                                                    const std::atomic<bool>* cancel);

// Every video of a playlist; nothing when yt-dlp fails or lists none.
std::optional<std::vector<VideoResult>> ExpandPlaylist(std::string_view playlistId, std::string_view webBase,
                                                       const YtdlpProgram& ytdlp, const std::atomic<bool>* cancel);

}  // namespace harkwell
