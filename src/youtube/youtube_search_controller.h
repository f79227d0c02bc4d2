// Everything the YouTube dialog does, without a window: searching (words, or
// a pasted link: a video plays, a playlist is listed, a channel is searched
// as words), the result lines, further pages by button and when the
// selection reaches the last line, playing and downloading a result. Every
// search runs on a worker while the dialog keeps answering keys; closing the
// dialog, or a new search, drops what an older one brings back late.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "youtube/background_jobs.h"
#include "youtube/video_result.h"
#include "youtube/youtube_links.h"
#include "youtube/youtube_search.h"

namespace harkwell {

class UiPort;

// What the dialog's logic borrows from the YouTube module.
struct YouTubeSearchHost {
  UiPort& port;
  BackgroundJobs& jobs;
  // Read on the UI thread for each search; the copy goes to the worker.
  std::function<SearchServices()> services;
  std::function<YouTubeDomains()> domains;
  std::function<std::string()> webBase;
  std::function<void(const std::string& videoId)> play;
  std::function<void(const VideoResult& video)> download;
  // Defaults to the program's Speak.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

// The dialog as the logic sees it.
class YouTubeResultsView {
 public:
  virtual ~YouTubeResultsView() = default;
  // The list's lines; `selection` is the line to select, or -1 to keep the
  // selected line (none when the list was emptied).
  virtual void ShowResults(const std::vector<std::string>& lines, int selection) = 0;
  virtual void EnableLoadMore(bool enabled) = 0;
};

class YouTubeSearchController {
 public:
  // The longest search text read, in characters.
  static constexpr std::size_t kMaximumQueryCharacters = 511;

  explicit YouTubeSearchController(YouTubeSearchHost host);
  ~YouTubeSearchController();
  YouTubeSearchController(const YouTubeSearchController&) = delete;
  YouTubeSearchController& operator=(const YouTubeSearchController&) = delete;

  // The dialog opened: results, page token and playlist mode start empty.
  void Open(YouTubeResultsView& view);
  // The dialog showing `view` closed: a running search is cancelled and its
  // answer dropped. A view that is no longer the open one changes nothing.
  void Close(YouTubeResultsView& view);

  // Enter in the search field.
  void Search(std::string_view text);
  // The Load More button: speaks "%d more loaded" even for none.
  void LoadMore();
  // The list's selection moved to `line`: onto the last line, the next page
  // loads by itself (when there is one and no load runs).
  void SelectionMoved(int line);
  // Enter or a double click on a result.
  void Play(int line);
  // The Download button with `line` selected (-1: none).
  void Download(int line);

  const std::vector<VideoResult>& Results() const { return results_; }
  std::vector<std::string> Lines() const;
  bool CanLoadMore() const { return !pageToken_.empty(); }
  // A search or a page load is running.
  bool Busy() const { return searching_ || loading_; }

 private:
  void StartSearch();
  void StartPlaylist(const std::string& playlistId);
  void StartPage(int selection, bool fromButton);
  void FinishSearch(SearchOutcome outcome);
  void FinishPage(SearchOutcome outcome, int selection, bool fromButton);
  // Runs `work` on a worker and `finish` with its outcome on the UI thread,
  // unless the dialog closed or another search began meanwhile.
  void RunJob(std::function<SearchOutcome(const SearchServices&)> work,
              std::function<void(YouTubeSearchController&, SearchOutcome)> finish);
  void CancelJob();
  void Refill(int selection);
  void Say(std::string_view text) const;

  YouTubeSearchHost host_;
  YouTubeResultsView* view_ = nullptr;
  std::vector<VideoResult> results_;
  std::string query_;
  std::string pageToken_;
  bool playlistMode_ = false;
  int ytdlpCount_ = 0;
  bool searching_ = false;
  bool loading_ = false;
  unsigned generation_ = 0;
  JobCancelFlag job_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// `format` with its first "%d" replaced by `count`.
std::string FormatCount(std::string_view format, long long count);

}  // namespace harkwell
