// The Podcasts dialog's subscriptions, episodes and search. Every request
// leaves the UI thread with copies of what it needs and comes back through
// BackgroundTasks, which drops it once the dialog has closed; a request
// number drops an answer that a newer request of the same kind replaced.
#include "net/url.h"
#include "podcasts/podcasts_controller.h"

#include <memory>

#include "base/player_control.h"
#include "i18n/localize.h"
#include "podcasts/count_text.h"
#include "podcasts/description_text.h"
#include "podcasts/url_text.h"
#include "podcasts/xml_text.h"
#include "settings/settings.h"
#include "speech/speak.h"

namespace harkwell {

// Both task groups run on services_.port. Close cancels the dialog tasks; the player tasks are
// stopped only by Stop.
PodcastsController::PodcastsController(PodcastsServices services)
    : services_(std::move(services)), dialogTasks_(services_.port), playerTasks_(services_.port) {}

// Stop ends both task groups, whose callbacks capture this, before the controller goes away.
PodcastsController::~PodcastsController() { Stop(); }

// Resets the dialog state. A currentSubscription_ of -1 marks that no subscription's episodes are
// loaded, and the subscriptions are read fresh from the database.
void PodcastsController::Open(PodcastsDesktop desktop) {
  desktop_ = std::move(desktop);
  open_ = true;
  episodes_.clear();
  results_.clear();
  currentSubscription_ = -1;
  subscriptions_ = ListPodcastSubscriptions();
}

void PodcastsController::Close() {
  // Bumping both request numbers makes any answer already on its way fail the request check.
  // Clearing desktop_ turns the dialog helpers below into no-ops.
  dialogTasks_.CancelAll();
  ++episodeRequest_;
  ++searchRequest_;
  desktop_ = {};
  open_ = false;
}

void PodcastsController::Stop() {
  Close();
  dialogTasks_.Stop();
  playerTasks_.Stop();
}

// Each line's position matches the index into its list, which is what the other methods' index
// arguments refer to.
std::vector<std::string> PodcastsController::Lines(PodcastsList list) const {
  std::vector<std::string> lines;
  switch (list) {
    case PodcastsList::Subscriptions:
      for (const PodcastSubscriptionRow& row : subscriptions_) lines.push_back(row.name);
      break;
    case PodcastsList::Episodes:
      for (const Episode& episode : episodes_) lines.push_back(EpisodeLine(episode));
      break;
    case PodcastsList::SearchResults:
      for (const PodcastSearchResult& result : results_) lines.push_back(SearchResultLine(result));
      break;
  }
  return lines;
}

// An index outside the episode list gives empty text instead of failing.
std::string PodcastsController::DescriptionText(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= episodes_.size()) return {};
  return DescriptionToText(episodes_[static_cast<std::size_t>(index)].description);
}

void PodcastsController::ReloadSubscriptions(int select) {
  subscriptions_ = ListPodcastSubscriptions();
  ListChanged(PodcastsList::Subscriptions, select);
}

// The returned pointer points into subscriptions_ and is invalidated by the next reload.
const PodcastSubscriptionRow* PodcastsController::SubscriptionById(int id) const {
  for (const PodcastSubscriptionRow& row : subscriptions_) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// Loads the episodes and then moves focus to the episode list; Refresh loads without moving focus.
void PodcastsController::LoadEpisodes(int subscriptionIndex) { StartLoad(subscriptionIndex, true); }

void PodcastsController::Refresh(int subscriptionIndex) {
  if (subscriptionIndex < 0 || static_cast<std::size_t>(subscriptionIndex) >= subscriptions_.size()) return;
  StartLoad(subscriptionIndex, false);
  // StartLoad has just set currentSubscription_ to this row's id, so the touch marks the
  // subscription that was refreshed.
  TouchPodcastSubscription(currentSubscription_);
}

void PodcastsController::StartLoad(int subscriptionIndex, bool focusEpisodes) {
  if (subscriptionIndex < 0 || static_cast<std::size_t>(subscriptionIndex) >= subscriptions_.size()) return;
  const PodcastSubscriptionRow& row = subscriptions_[static_cast<std::size_t>(subscriptionIndex)];
  currentSubscription_ = row.id;
  // Old episodes are cleared and the list notified before the fetch, so nothing stale stays
  // selectable while loading.
  episodes_.clear();
  ListChanged(PodcastsList::Episodes, -1);
  Announce(Localize("Loading episodes"));
  // Each load gets a new number, and only the answer carrying the latest one is applied: stepping
  // quickly through subscriptions shows the last one chosen.
  const int request = ++episodeRequest_;
  // The task captures copies of the id and url, not the row, because subscriptions_ may be
  // reloaded while it runs.
  dialogTasks_.Run([this, request, id = row.id, url = row.feed_url, focusEpisodes,
                    fetch = services_.fetch](const BackgroundTasks::Context& context) {
    FeedFetchResult result = FetchFeed(fetch, url, FeedFetchOptions::CancelledBy(context.Cancelled()));
    // The result is moved into a shared pointer, so the UI callback holds a pointer rather than
    // its own copy of the result.
    auto shared = std::make_shared<FeedFetchResult>(std::move(result));
    context.OnUiThread([this, request, id, url, focusEpisodes, shared] {
      if (request == episodeRequest_) FinishLoad(id, url, focusEpisodes, std::move(*shared));
    });
  });
}

void PodcastsController::FinishLoad(int subscriptionId, const std::string& url, bool focusEpisodes,
                                    FeedFetchResult result) {
  // A reported move is saved even when the fetch went on to fail.
  if (!result.movedTo.empty()) RecordMove(subscriptionId, result.movedTo);
  if (!result.ok) {
    Announce(Localize("Failed to load episodes"));
    // The report names the URL that was fetched, which is the old one when the feed has moved.
    ShowText(Localize("Podcast Load Failed"), FormatFetchReport(url, result.report));
    return;
  }
  episodes_ = std::move(result.feed.episodes);
  ListChanged(PodcastsList::Episodes, 0);
  if (focusEpisodes) MoveFocus(PodcastsList::Episodes);
  Announce(WithNumbers(Localize("%d episodes"), {static_cast<long long>(episodes_.size())}));
}

void PodcastsController::RecordMove(int subscriptionId, const std::string& movedTo) {
  // The list row changes only when the database update succeeds, so the two stay in step.
  if (!UpdatePodcastFeedUrl(subscriptionId, movedTo)) return;
  for (PodcastSubscriptionRow& row : subscriptions_) {
    if (row.id == subscriptionId) row.feed_url = movedTo;
  }
}

void PodcastsController::Unsubscribe(int subscriptionIndex) {
  if (subscriptionIndex < 0 || static_cast<std::size_t>(subscriptionIndex) >= subscriptions_.size()) return;
  // A copy, because ReloadSubscriptions replaces the vector the row came from.
  const PodcastSubscriptionRow row = subscriptions_[static_cast<std::size_t>(subscriptionIndex)];
  const std::string question = Localize("Unsubscribe from \"") + row.name + "\"?";
  // Without a question callback, or when the answer is no, nothing is deleted.
  if (!desktop_.askYesNo || !desktop_.askYesNo(question, Localize("Unsubscribe"))) return;
  DeletePodcastSubscription(row.id);
  const int remaining = static_cast<int>(subscriptions_.size()) - 1;
  // Selects the same position or the new last row. Deleting index 2 of 3 leaves 2 rows and selects
  // 1; deleting the only row selects -1.
  ReloadSubscriptions(std::min(subscriptionIndex, remaining - 1));
  Announce(Localize("Unsubscribed"));
}

int PodcastsController::MoveSubscription(int subscriptionIndex, int direction) {
  // The direction is added to the index, so -1 moves up and 1 moves down. A move off either end
  // returns -1 and changes nothing.
  const int target = subscriptionIndex + direction;
  const int count = static_cast<int>(subscriptions_.size());
  if (subscriptionIndex < 0 || subscriptionIndex >= count || target < 0 || target >= count) return -1;
  std::swap(subscriptions_[static_cast<std::size_t>(subscriptionIndex)], subscriptions_[static_cast<std::size_t>(target)]);
  SavePodcastOrder(subscriptions_);
  const int movedId = subscriptions_[static_cast<std::size_t>(target)].id;
  // The list is read back after saving, and the moved subscription is found by id, so the
  // selection follows the stored order. If the id is not found, the target index is kept.
  subscriptions_ = ListPodcastSubscriptions();
  int position = target;
  for (std::size_t i = 0; i < subscriptions_.size(); ++i) {
    if (subscriptions_[i].id == movedId) position = static_cast<int>(i);
  }
  ListChanged(PodcastsList::Subscriptions, position);
  if (position < 0 || position >= static_cast<int>(subscriptions_.size())) return -1;
  const std::string& name = subscriptions_[static_cast<std::size_t>(position)].name;
  // The announcement places the subscription at the top, or below its new upper neighbour.
  if (position == 0) {
    Announce(name + Localize(" moved to top"));
  } else {
    Announce(name + Localize(" moved below ") + subscriptions_[static_cast<std::size_t>(position - 1)].name);
  }
  return position;
}

void PodcastsController::PlayEpisodes(const std::vector<int>& selectedLines) {
  std::vector<std::string> locations;
  const Episode* first = nullptr;
  // Lines out of range, and episodes without an http(s) audio URL, are skipped. The first episode
  // kept starts the queue at index 0.
  for (const int line : selectedLines) {
    if (line < 0 || static_cast<std::size_t>(line) >= episodes_.size()) continue;
    const Episode& episode = episodes_[static_cast<std::size_t>(line)];
    if (!net::IsHttpUrl(episode.audioUrl)) continue;
    if (first == nullptr) first = &episode;
    locations.push_back(episode.audioUrl);
  }
  if (locations.empty()) return;
  const std::size_t count = locations.size();
  // Only the first queued episode's chapters are fetched.
  if (!first->chaptersUrl.empty()) {
    // Chapters belong to what plays, not to the dialog: they are applied
    // when they arrive, even after the dialog closed.
    playerTasks_.Run([this, location = first->audioUrl, chaptersUrl = first->chaptersUrl,
                      fetch = services_.fetch](const BackgroundTasks::Context& context) {
      std::vector<ChapterMark> chapters = FetchChapters(fetch, chaptersUrl, &context.Cancelled());
      if (chapters.empty()) return;
      auto shared = std::make_shared<std::vector<ChapterMark>>(std::move(chapters));
      context.OnUiThread([this, location, shared] { services_.player.SetChaptersFor(location, std::move(*shared)); });
    });
  }
  services_.player.ReplaceQueue(std::move(locations), 0);
  // One episode announces "Playing"; three announce "Playing 3 episodes".
  Announce(count >= 2 ? WithNumbers(Localize("Playing %d episodes"), {static_cast<long long>(count)})
                      : Localize("Playing"));
}

void PodcastsController::Search(std::string_view term) {
  const std::string words(TrimBlanks(term));
  // A term made only of blanks starts no search.
  if (words.empty()) return;
  Announce(Localize("Searching"));
  // Old results are cleared and the list notified before the request, so a search that finds
  // nothing leaves the list empty.
  results_.clear();
  ListChanged(PodcastsList::SearchResults, -1);
  const int request = ++searchRequest_;
  // The search base is copied from the settings when the search starts.
  dialogTasks_.Run([this, request, words, base = services_.settings.iTunesSearchBase,
                    fetch = services_.fetch](const BackgroundTasks::Context& context) {
    auto results = std::make_shared<std::vector<PodcastSearchResult>>(
        SearchPodcasts(fetch, base, words, &context.Cancelled()));
    context.OnUiThread([this, request, results] {
      // An answer from a search that a newer search, or Close, has replaced is dropped.
      if (request != searchRequest_) return;
      results_ = std::move(*results);
      if (results_.empty()) {
        Announce(Localize("No results"));
        return;
      }
      ListChanged(PodcastsList::SearchResults, 0);
      MoveFocus(PodcastsList::SearchResults);
      Announce(WithNumbers(Localize("%d results"), {static_cast<long long>(results_.size())}));
    });
  });
}

void PodcastsController::Preview(int resultIndex) {
  if (resultIndex < 0 || static_cast<std::size_t>(resultIndex) >= results_.size()) return;
  Announce(Localize("Loading preview"));
  dialogTasks_.Run([this, url = results_[static_cast<std::size_t>(resultIndex)].feedUrl,
                    fetch = services_.fetch](const BackgroundTasks::Context& context) {
    const FeedFetchResult result = FetchFeed(fetch, url, FeedFetchOptions::CancelledBy(context.Cancelled()));
    // Only the first episode's audio URL crosses back to the UI thread; an empty string stands for
    // nothing to play.
    const std::string first = result.ok ? result.feed.episodes.front().audioUrl : std::string();
    context.OnUiThread([this, first] {
      if (first.empty()) {
        Announce(Localize("No episodes found"));
        return;
      }
      // A preview replaces the whole play queue with that single episode.
      services_.player.ReplaceQueue({first}, 0);
      Announce(Localize("Playing"));
    });
  });
}

void PodcastsController::Subscribe(int resultIndex) {
  if (resultIndex < 0 || static_cast<std::size_t>(resultIndex) >= results_.size()) {
    Announce(Localize("Select a podcast first"));
    return;
  }
  const PodcastSearchResult& result = results_[static_cast<std::size_t>(resultIndex)];
  // A result of 1 or more counts as added; anything lower is reported as a duplicate or a failure,
  // without telling the two apart.
  if (AddPodcastSubscription(result.name, result.feedUrl, "") >= 1) {
    ReloadSubscriptions(-1);
    Announce(Localize("Subscribed"));
  } else {
    Announce(Localize("Already subscribed or failed"));
  }
}

void PodcastsController::AddUrl() {
  // Without the add dialog, or when the user cancels it, nothing happens.
  if (!desktop_.askAddPodcast) return;
  std::optional<AddPodcastFields> fields = desktop_.askAddPodcast();
  if (!fields) return;
  const std::string url = SubscribeLinkToHttp(fields->url);
  // A link that SubscribeLinkToHttp turns into an empty string is dropped without a message.
  if (url.empty()) return;
  Announce(Localize("Fetching feed"));
  // The credentials travel with this one task and die with it.
  dialogTasks_.Run([this, url, userName = std::move(fields->userName), password = std::move(fields->password),
                    fetch = services_.fetch](const BackgroundTasks::Context& context) {
    // The credentials reach only the fetch options; FinishAdd gets the URL and the result, never
    // the credentials.
    FeedFetchOptions options;
    options.userName = userName;
    options.password = password;
    options.cancel = &context.Cancelled();
    auto result = std::make_shared<FeedFetchResult>(FetchFeed(fetch, url, options));
    context.OnUiThread([this, url, result] { FinishAdd(url, std::move(*result)); });
  });
}

void PodcastsController::FinishAdd(const std::string& url, FeedFetchResult result) {
  if (!result.ok) {
    Announce(Localize("Failed to fetch feed"));
    ShowText(Localize("Podcast Fetch Failed"), FormatFetchReport(url, result.report));
    return;
  }
  // The channel title names the subscription, with a localized fallback when the feed gives none.
  const std::string name = result.feed.channelTitle.empty() ? Localize("Unknown Podcast") : result.feed.channelTitle;
  // A feed that reported a move is stored under its new URL.
  const std::string& stored = result.movedTo.empty() ? url : result.movedTo;
  if (AddPodcastSubscription(name, stored, "") >= 1) {
    ReloadSubscriptions(-1);
    Announce(Localize("Podcast added"));
  } else {
    Announce(Localize("Already subscribed or failed"));
  }
}

void PodcastsController::Announce(std::string_view text) {
  // A speak function given in the services is used in place of the global Speak.
  if (services_.speak) {
    services_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

void PodcastsController::ShowText(std::string_view title, std::string_view text) {
  // This helper and the two after it do nothing once Close has cleared desktop_.
  if (desktop_.showText) desktop_.showText(title, text);
}

void PodcastsController::ListChanged(PodcastsList list, int select) {
  if (desktop_.listChanged) desktop_.listChanged(list, select);
}

void PodcastsController::MoveFocus(PodcastsList list) {
  if (desktop_.moveFocus) desktop_.moveFocus(list);
}

}  // namespace harkwell
