// The Podcasts dialog's file work: choosing and queueing episode downloads,
// and moving the subscription list to and from OPML files.
#include <memory>
#include <set>

#include "i18n/localize.h"
#include "podcasts/count_text.h"
#include "podcasts/download_manager.h"
#include "podcasts/download_names.h"
#include "podcasts/podcasts_controller.h"
#include "settings/settings.h"

namespace harkwell {

void PodcastsController::DownloadSelected(const std::vector<int>& selectedLines) {
  std::vector<Episode> chosen;
  for (const int line : selectedLines) {
    // Lines outside the loaded episodes are ignored: with 3 episodes, the lines {0, 7} pick one
    // episode.
    if (line >= 0 && static_cast<std::size_t>(line) < episodes_.size()) {
      chosen.push_back(episodes_[static_cast<std::size_t>(line)]);
    }
  }
  if (chosen.empty()) {
    Announce(Localize("No episode selected"));
    return;
  }
  QueueDownloads(chosen, true);
}

void PodcastsController::DownloadAll() {
  if (episodes_.empty()) {
    Announce(Localize("No episodes loaded"));
    return;
  }
  // fromSelection is false, so "all already downloaded" and a plain "Downloading" are never
  // announced for Download All.
  QueueDownloads(episodes_, false);
}

void PodcastsController::QueueDownloads(const std::vector<Episode>& chosen, bool fromSelection) {
  const std::filesystem::path downloads = DownloadsFolder(services_.settings, services_.environment);
  // An empty path means no downloads folder could be found from the settings or the environment.
  if (downloads.empty()) {
    Announce(Localize("Please set a downloads folder in Options"));
    return;
  }
  const PodcastSubscriptionRow* subscription = SubscriptionById(currentSubscription_);
  const std::filesystem::path folder = EpisodeFolder(downloads, services_.settings.downloadsOrganizeByFeed,
                                                     subscription != nullptr ? subscription->name : "");
  DownloadPlan plan = PlanDownloads(chosen, folder);
  // The names are made safe already; this keeps it so whatever changes there.
  std::erase_if(plan.entries, [&](const DownloadEntry& entry) { return !IsInsideFolder(entry.target, downloads); });
  if (plan.entries.empty()) {
    // This branch applies only to a selection, and only when the plan skipped episodes.
    const bool allOnDisk = fromSelection && plan.skipped > 0;
    Announce(Localize(allOnDisk ? "All selected episodes already downloaded" : "No episodes to download"));
    return;
  }
  // What is already downloading or on disk is not queued twice; the
  // announcement counts what was queued.
  const long long planned = static_cast<long long>(plan.entries.size());
  const long long queued = services_.downloads.Enqueue(std::move(plan.entries));
  // Suppose the plan skipped 2 of 7 and has 5 entries; if Enqueue takes 3, then skipped = 2 + 5 -
  // 3 = 4.
  const long long skipped = plan.skipped + planned - queued;
  if (queued == 0) {
    Announce(Localize("No episodes to download"));
  } else if (fromSelection && queued == 1) {
    Announce(Localize("Downloading"));
  } else if (skipped > 0) {
    Announce(WithNumbers(Localize("Downloading %d episodes, %d skipped"), {queued, skipped}));
  } else {
    Announce(WithNumbers(Localize("Downloading %d episodes"), {queued}));
  }
}

void PodcastsController::ExportOpml() {
  if (subscriptions_.empty()) {
    Announce(Localize("No subscriptions to export"));
    return;
  }
  // If the dialog lent no export callback, the export does nothing; a cancelled picker is also
  // silent.
  if (!desktop_.askExportPath) return;
  const std::optional<std::string> path = desktop_.askExportPath();
  if (!path) return;
  if (!WriteOpmlFile(*path, subscriptions_)) {
    Announce(Localize("Failed to create file"));
    return;
  }
  Announce(WithNumbers(Localize("Exported %d subscriptions"), {static_cast<long long>(subscriptions_.size())}));
}

void PodcastsController::ImportOpml() {
  if (!desktop_.askImportPath) return;
  const std::optional<std::string> path = desktop_.askImportPath();
  if (!path) return;
  std::set<std::string> known;
  for (const PodcastSubscriptionRow& row : subscriptions_) known.insert(row.feed_url);
  // The known URLs and the fetcher are copied into the worker, so it reads neither controller
  // field off the UI thread.
  dialogTasks_.Run([this, path = *path, known = std::move(known),
                    fetch = services_.fetch](const BackgroundTasks::Context& context) {
    // The outlines are held in a shared_ptr so the final UI-thread closure shares them rather than
    // copying the list.
    auto outlines = std::make_shared<std::vector<OpmlOutline>>(ReadOpmlFile(path));
    if (outlines->empty()) {
      context.OnUiThread([this] { Announce(Localize("No feeds found in file")); });
      return;
    }
    context.OnUiThread([this] { Announce(Localize("Importing feeds")); });
    // A title is fetched only for a feed that will be added: not for one
    // already subscribed or listed twice.
    std::set<std::string> seen = known;
    for (OpmlOutline& outline : *outlines) {
      if (context.Cancelled()) return;
      // Duplicates, known feeds and titled outlines still stay in the list; only the fetch is
      // skipped, and FinishImport counts them.
      if (!seen.insert(outline.url).second || !outline.title.empty()) continue;
      // The fetch stops early when the task is cancelled; an empty channel title then falls back
      // to "Unknown Podcast".
      outline.title = FetchFeed(fetch, outline.url, FeedFetchOptions::CancelledBy(context.Cancelled())).feed.channelTitle;
      if (outline.title.empty()) outline.title = Localize("Unknown Podcast");
    }
    context.OnUiThread([this, outlines] { FinishImport(*outlines); });
  });
}

void PodcastsController::FinishImport(const std::vector<OpmlOutline>& outlines) {
  std::vector<std::pair<std::string, std::string>> feeds;
  feeds.reserve(outlines.size());
  for (const OpmlOutline& outline : outlines) {
    feeds.emplace_back(outline.title.empty() ? Localize("Unknown Podcast") : outline.title, outline.url);
  }
  long long imported = 0;
  long long skipped = 0;
  // Each returned id of 1 or more counts as imported, and any other id counts as skipped: ids {12,
  // 0, 13} give 2 imported and 1 skipped.
  for (const int id : AddPodcastSubscriptions(feeds)) ++(id >= 1 ? imported : skipped);
  // -1 keeps the subscription list's selection where possible.
  ReloadSubscriptions(-1);
  Announce(skipped == 0 ? WithNumbers(Localize("Imported %d feeds"), {imported})
                        : WithNumbers(Localize("Imported %d feeds, %d skipped"), {imported, skipped}));
}

}  // namespace harkwell
