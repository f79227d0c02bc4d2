// The YouTube dialog's logic.
#include "youtube/youtube_search_controller.h"

#include <algorithm>

#include "base/ui_port.h"
#include "i18n/localize.h"
#include "speech/speak.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

// Unlike the link parser's Trimmed, this also strips CR and LF, which pasted text may carry.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Counts characters, not bytes, so a cut never splits a UTF-8 sequence: with limit 2, "é a" keeps
// "é " (3 bytes). A sequence length below 1 is taken as 1, so the loop always advances.
std::string FirstCharacters(std::string_view text, std::size_t limit) {
  std::size_t bytes = 0;
  for (std::size_t characters = 0; bytes < text.size() && characters < limit; ++characters) {
    bytes += std::max<std::size_t>(Utf8SequenceLength(text.substr(bytes)), 1);
  }
  return std::string(text.substr(0, bytes));
}

}  // namespace

// Replaces only the first "%d": "Removed %d cached files." with 3 gives "Removed 3 cached files.";
// a format without "%d" is returned unchanged.
std::string FormatCount(std::string_view format, long long count) {
  std::string text(format);
  if (const auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(count));
  return text;
}

YouTubeSearchController::YouTubeSearchController(YouTubeSearchHost host) : host_(std::move(host)) {}

YouTubeSearchController::~YouTubeSearchController() { CancelJob(); }

// Refill(-1) shows an empty list with nothing selected and Load more disabled.
void YouTubeSearchController::Open(YouTubeResultsView& view) {
  CancelJob();
  view_ = &view;
  results_.clear();
  query_.clear();
  pageToken_.clear();
  playlistMode_ = false;
  Refill(-1);
}

void YouTubeSearchController::Close(YouTubeResultsView& view) {
  // A close from any view other than the current one is ignored, so an old window closing cannot
  // detach a newer one.
  if (view_ != &view) return;
  CancelJob();
  view_ = nullptr;
}

void YouTubeSearchController::Search(std::string_view text) {
  // Text that is empty after trimming does nothing and keeps the previous results.
  const std::string query = FirstCharacters(Trimmed(text), kMaximumQueryCharacters);
  if (query.empty()) return;
  CancelJob();
  query_ = query;
  results_.clear();
  pageToken_.clear();
  playlistMode_ = false;
  // The list is emptied before the text is classified, so a pasted link never leaves old results
  // on screen.
  Refill(-1);
  // A channel link, or text that does not classify, is searched as plain text.
  if (MentionsYouTubeDomain(query_, host_.domains())) {
    if (const auto link = ClassifyYouTubeUrl(query_, host_.domains())) {
      if (link->kind == YouTubeLinkKind::Playlist) return StartPlaylist(link->id);
      // A video link plays directly, with no search and an empty list.
      if (link->kind == YouTubeLinkKind::Video) return host_.play(link->id);
    }
  }
  StartSearch();
}

void YouTubeSearchController::StartSearch() {
  Say(Localize("Searching"));
  searching_ = true;
  // First page: no token, no yt-dlp count and no shown ids.
  SearchRequest request{query_, {}, 0, {}};
  RunJob([request](const SearchServices& services) { return YouTubeSearch(request, services); },
         [](YouTubeSearchController& self, SearchOutcome outcome) { self.FinishSearch(std::move(outcome)); });
}

void YouTubeSearchController::StartPlaylist(const std::string& playlistId) {
  playlistMode_ = true;
  Say(Localize("Loading"));
  searching_ = true;
  const std::string webBase = host_.webBase();
  RunJob(
      [playlistId, webBase](const SearchServices& services) {
        SearchOutcome outcome;
        if (auto results = ExpandPlaylist(playlistId, webBase, services.ytdlp, services.cancel)) {
          outcome.succeeded = true;
          outcome.results = std::move(*results);
        }
        return outcome;
      },
      [](YouTubeSearchController& self, SearchOutcome outcome) {
        self.searching_ = false;
        if (!outcome.succeeded) return self.Say(Localize("No results or search failed"));
        self.results_ = std::move(outcome.results);
        self.Refill(0);
        self.Say(Localize("Playlist loaded"));
      });
}

void YouTubeSearchController::FinishSearch(SearchOutcome outcome) {
  searching_ = false;
  ytdlpCount_ = outcome.ytdlpCount;
  if (!outcome.succeeded) return Say(Localize("No results or search failed"));
  results_ = std::move(outcome.results);
  pageToken_ = std::move(outcome.nextPageToken);
  Refill(0);
  Say(FormatCount(Localize("%d results"), static_cast<long long>(results_.size())));
}

void YouTubeSearchController::LoadMore() {
  // Ignored when there is no further page or a job is already running, so the same page is never
  // requested twice.
  if (pageToken_.empty() || Busy()) return;
  StartPage(-1, true);
}

void YouTubeSearchController::SelectionMoved(int line) {
  // Only reaching the last line starts loading; the refilled list keeps that line selected.
  if (results_.empty() || line != static_cast<int>(results_.size()) - 1) return;
  if (pageToken_.empty() || Busy()) return;
  StartPage(line, false);
}

void YouTubeSearchController::StartPage(int selection, bool fromButton) {
  loading_ = true;
  Say(Localize("Loading more"));
  SearchRequest request{query_, pageToken_, ytdlpCount_, {}};
  request.shownIds.reserve(results_.size());
  for (const VideoResult& result : results_) request.shownIds.push_back(result.id);
  RunJob([request](const SearchServices& services) { return YouTubeSearch(request, services); },
         [selection, fromButton](YouTubeSearchController& self, SearchOutcome outcome) {
           self.FinishPage(std::move(outcome), selection, fromButton);
         });
}

void YouTubeSearchController::FinishPage(SearchOutcome outcome, int selection, bool fromButton) {
  loading_ = false;
  // A page that failed ends the paging, as a search that found nothing new.
  pageToken_ = outcome.succeeded ? std::move(outcome.nextPageToken) : std::string();
  ytdlpCount_ = outcome.ytdlpCount;
  const std::size_t added = outcome.succeeded ? outcome.results.size() : 0;
  for (VideoResult& result : outcome.results) results_.push_back(std::move(result));
  Refill(selection);
  // An automatic load that found nothing new stays silent, but the button always answers, even
  // with "0 more loaded".
  if (added > 0 || fromButton) Say(FormatCount(Localize("%d more loaded"), static_cast<long long>(added)));
}

void YouTubeSearchController::Play(int line) {
  if (line < 0 || line >= static_cast<int>(results_.size())) return;
  host_.play(results_[static_cast<std::size_t>(line)].id);
}

void YouTubeSearchController::Download(int line) {
  if (line < 0 || line >= static_cast<int>(results_.size())) return;
  const VideoResult& video = results_[static_cast<std::size_t>(line)];
  if (video.id.empty()) return Say(Localize("Cannot download this item"));
  host_.download(video);
}

std::vector<std::string> YouTubeSearchController::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(results_.size());
  for (const VideoResult& result : results_) lines.push_back(ResultLine(result));
  return lines;
}

void YouTubeSearchController::RunJob(std::function<SearchOutcome(const SearchServices&)> work,
                                     std::function<void(YouTubeSearchController&, SearchOutcome)> finish) {
  // Each job gets a new generation, and CancelJob raises it too, so a result from an older job is
  // dropped on the UI thread.
  const unsigned generation = ++generation_;
  SearchServices services = host_.services();
  UiPort* port = &host_.port;
  std::weak_ptr<bool> alive = alive_;
  job_ = host_.jobs.Start([this, services = std::move(services), work = std::move(work), finish = std::move(finish),
                           port, alive, generation](const std::atomic<bool>& cancel) mutable {
    // Points the services at this job's own flag, so the API fetch and yt-dlp can stop when it is
    // cancelled.
    services.cancel = &cancel;
    SearchOutcome outcome = work(services);
    if (cancel.load()) return;
    port->CallOnUiThread([this, alive, generation, finish, outcome = std::move(outcome)]() mutable {
      // Drops the result if the controller has gone, a newer job or a cancel has happened, or the
      // dialog is closed.
      if (alive.expired() || generation != generation_ || view_ == nullptr) return;
      finish(*this, std::move(outcome));
    });
  });
  // No worker could be had (the program is ending): nothing will come back.
  if (!job_) searching_ = loading_ = false;
}

void YouTubeSearchController::CancelJob() {
  ++generation_;
  // Only raises the flag; the worker's result is dropped by the generation check.
  if (job_) job_->store(true);
  job_.reset();
  searching_ = loading_ = false;
}

void YouTubeSearchController::Refill(int selection) {
  if (view_ == nullptr) return;
  const int count = static_cast<int>(results_.size());
  // The selection is clamped to the last line: 10 results and selection 12 give 9, and an empty
  // list with selection 0 gives -1.
  view_->ShowResults(Lines(), selection < 0 ? -1 : std::min(selection, count - 1));
  view_->EnableLoadMore(!pageToken_.empty());
}

void YouTubeSearchController::Say(std::string_view text) const {
  // Tests can supply their own speech; otherwise the program's Speak is used, always interrupting.
  if (host_.speak) {
    host_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
