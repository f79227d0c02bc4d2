// Everything the Podcasts dialog does, without a window: the subscription
// list and its order, loading and playing a feed's episodes, searching for
// podcasts, adding a feed by URL, downloads, and OPML import and export.
// Network work runs on worker threads; the dialog keeps answering keys, and
// a result that comes back after the dialog closed (or after a newer request
// of the same kind) is dropped. UI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/library_database.h"
#include "podcasts/background_tasks.h"
#include "podcasts/feed.h"
#include "podcasts/feed_fetch.h"
#include "podcasts/itunes_search.h"
#include "podcasts/opml.h"
#include "podcasts/web_fetch.h"
#include "settings/environment.h"

namespace harkwell {

class DownloadManager;
class PlayerControl;
class UiPort;
struct Settings;

// What the Add Podcast dialog gives back. The credentials are used for that
// one fetch and then forgotten.
struct AddPodcastFields {
  std::string url;
  std::string userName;
  std::string password;
};

enum class PodcastsList { Subscriptions, Episodes, SearchResults };

// The desktop facilities and list refreshes the dialog lends the controller
// while it is open.
struct PodcastsDesktop {
  std::function<bool(std::string_view question, std::string_view caption)> askYesNo;
  // The read-only text viewer, titled `title`.
  std::function<void(std::string_view title, std::string_view text)> showText;
  std::function<std::optional<AddPodcastFields>()> askAddPodcast;
  std::function<std::optional<std::string>()> askImportPath;
  std::function<std::optional<std::string>()> askExportPath;
  // `list` changed: refill it from the controller and select line `select`
  // (-1: keep what is selected where possible).
  std::function<void(PodcastsList list, int select)> listChanged;
  std::function<void(PodcastsList list)> moveFocus;
};

struct PodcastsServices {
  UiPort& port;
  PlayerControl& player;
  const Settings& settings;
  DownloadManager& downloads;
  WebFetch fetch;
  // Empty: the program-wide Speak.
  std::function<void(std::string_view text, bool interrupt)> speak;
  EnvironmentLookup environment = ProcessEnvironment();
};

class PodcastsController {
 public:
  explicit PodcastsController(PodcastsServices services);
  ~PodcastsController();
  PodcastsController(const PodcastsController&) = delete;
  PodcastsController& operator=(const PodcastsController&) = delete;

  // The dialog opens: subscriptions read, episode and search lists emptied.
  void Open(PodcastsDesktop desktop);
  // The dialog closes: pending dialog work is cancelled and its results
  // dropped. Playback, chapters for what plays and downloads go on.
  void Close();
  // Program exit: every worker cancelled and waited for.
  void Stop();
  bool IsOpen() const { return open_; }

  const std::vector<PodcastSubscriptionRow>& Subscriptions() const { return subscriptions_; }
  const std::vector<Episode>& Episodes() const { return episodes_; }
  const std::vector<PodcastSearchResult>& SearchResults() const { return results_; }
  std::vector<std::string> Lines(PodcastsList list) const;
  // The id of the subscription whose episodes are shown; -1 when none.
  int CurrentSubscription() const { return currentSubscription_; }
  // The description box's text for episode line `index`; empty out of range.
  std::string DescriptionText(int index) const;

  // Subscriptions tab.
  void LoadEpisodes(int subscriptionIndex);  // Enter: load, then focus the episodes
  void Refresh(int subscriptionIndex);       // Refresh button, F5: load and stamp
  void Unsubscribe(int subscriptionIndex);   // Delete, after a question
  // Ctrl+Up (-1) or Ctrl+Down (+1): the subscription's new line, or -1 when
  // it could not move.
  int MoveSubscription(int subscriptionIndex, int direction);
  void PlayEpisodes(const std::vector<int>& selectedLines);  // Enter, double-click
  void DownloadSelected(const std::vector<int>& selectedLines);
  void DownloadAll();
  void ExportOpml();

  // Search tab.
  void Search(std::string_view term);
  void Preview(int resultIndex);
  void Subscribe(int resultIndex);
  void AddUrl();
  void ImportOpml();

 private:
  void ReloadSubscriptions(int select);
  void StartLoad(int subscriptionIndex, bool focusEpisodes);
  void FinishLoad(int subscriptionId, const std::string& url, bool focusEpisodes, FeedFetchResult result);
  void RecordMove(int subscriptionId, const std::string& movedTo);
  void FinishAdd(const std::string& url, FeedFetchResult result);
  void QueueDownloads(const std::vector<Episode>& chosen, bool fromSelection);
  void FinishImport(const std::vector<OpmlOutline>& outlines);
  void Announce(std::string_view text);
  void ShowText(std::string_view title, std::string_view text);
  void ListChanged(PodcastsList list, int select);
  void MoveFocus(PodcastsList list);
  const PodcastSubscriptionRow* SubscriptionById(int id) const;

  PodcastsServices services_;
  PodcastsDesktop desktop_;
  bool open_ = false;
  std::vector<PodcastSubscriptionRow> subscriptions_;
  std::vector<Episode> episodes_;
  std::vector<PodcastSearchResult> results_;
  int currentSubscription_ = -1;
  // Each new request of a kind makes the older one's answer stale.
  int episodeRequest_ = 0;
  int searchRequest_ = 0;
  BackgroundTasks dialogTasks_;  // cancelled when the dialog closes
  BackgroundTasks playerTasks_;  // chapters for what plays: outlive the dialog
};

}  // namespace harkwell
