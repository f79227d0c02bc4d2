// Searches and their paging.
#include "youtube/youtube_search.h"

#include <algorithm>
#include <unordered_set>

#include "support/log.h"
#include "youtube/youtube_links.h"
#include "youtube/ytdlp_entries.h"

namespace harkwell {
namespace {

std::optional<std::vector<VideoResult>> EntriesOf(const ChildProcessResult& run) {
  // A search cut short by the time-out may still have printed entries; they
  // are not complete, so the run counts as failed.
  if (run.outcome != ChildProcessResult::Outcome::Exited) return std::nullopt;
  std::vector<VideoResult> results = ParseYtdlpEntries(run.output);
  // A run that exited but printed no parseable entry also fails, so callers never take an empty
  // list as success.
  if (results.empty()) return std::nullopt;
  return results;
}

SearchOutcome FirstYtdlpPage(const SearchRequest& request, const SearchServices& services) {
  SearchOutcome outcome;
  // Asking for 50: if all 50 come back, the token says more may exist; 37 results leave it empty
  // and paging ends.
  auto results = YtdlpSearch(request.query, kYtdlpPageSize, services.ytdlp, services.cancel);
  if (!results) return outcome;
  outcome.ytdlpCount = static_cast<int>(results->size());
  outcome.nextPageToken = results->size() >= static_cast<std::size_t>(kYtdlpPageSize) ? std::string(kYtdlpPageToken)
                                                                                       : std::string();
  outcome.results = std::move(*results);
  outcome.succeeded = true;
  return outcome;
}

SearchOutcome FurtherYtdlpPage(const SearchRequest& request, const SearchServices& services) {
  SearchOutcome outcome;
  outcome.ytdlpCount = request.ytdlpCount;
  // yt-dlp is asked for the first `count` results again: after a first page of 50, the next asks
  // for 100 and keeps only those not shown.
  const int count = request.ytdlpCount + kYtdlpPageSize;
  auto results = YtdlpSearch(request.query, count, services.ytdlp, services.cancel);
  if (!results) return outcome;
  // Inserting into `seen` also removes duplicates within the new results.
  std::unordered_set<std::string> seen(request.shownIds.begin(), request.shownIds.end());
  for (VideoResult& result : *results) {
    if (seen.insert(result.id).second) outcome.results.push_back(std::move(result));
  }
  outcome.ytdlpCount = count;
  // A page with no new ids fails and carries no token, which ends paging.
  outcome.succeeded = !outcome.results.empty();
  if (outcome.succeeded) outcome.nextPageToken = std::string(kYtdlpPageToken);
  return outcome;
}

}  // namespace

std::optional<std::vector<VideoResult>> YtdlpSearch(std::string_view query, int count, const YtdlpProgram& ytdlp,
                                                    const std::atomic<bool>* cancel) {
  // Only the count is logged, never the query.
  LogFormat("YouTube", "yt-dlp search for %d results", count);
  return EntriesOf(RunYtdlp(ytdlp, SearchArguments(CleanSearchText(query), count), kYtdlpSearchTimeout, cancel));
}

std::optional<std::vector<VideoResult>> ExpandPlaylist(std::string_view playlistId, std::string_view webBase,
                                                       const YtdlpProgram& ytdlp, const std::atomic<bool>* cancel) {
  const std::string id = CleanVideoId(playlistId);
  if (!IsUsableId(id)) return std::nullopt;
  return EntriesOf(RunYtdlp(ytdlp, PlaylistArguments(PlaylistUrl(webBase, id)), kYtdlpSearchTimeout, cancel));
}

SearchOutcome YouTubeSearch(const SearchRequest& request, const SearchServices& services) {
  // The API is used only with a key, a fetch function and a token that is not yt-dlp's. If it
  // fails on the first page, the search falls back to yt-dlp below.
  const bool ytdlpPage = request.pageToken == kYtdlpPageToken;
  if (!services.apiKey.empty() && services.fetch && !ytdlpPage) {
    if (auto page = ApiSearch(services.fetch, services.apiBase, services.apiKey, request.query, request.pageToken,
                              services.cancel)) {
      // ytdlpCount is passed through unchanged, since yt-dlp was not asked.
      return {true, std::move(page->results), std::move(page->nextPageToken), request.ytdlpCount};
    }
  }
  if (!IsYtdlpAvailable(services.ytdlp.path)) {
    LogLine("YouTube", "no search method available");
    return {false, {}, {}, request.ytdlpCount};
  }
  if (request.pageToken.empty()) return FirstYtdlpPage(request, services);
  if (ytdlpPage) return FurtherYtdlpPage(request, services);
  // A non-empty API token after the API failed cannot be continued by yt-dlp.
  return {false, {}, {}, request.ytdlpCount};  // an API page the API no longer answers
}

}  // namespace harkwell
