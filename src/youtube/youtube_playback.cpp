// Playing YouTube audio from the cache, downloading it first when needed.
#include "youtube/youtube_playback.h"

#include "base/command_ids.h"
#include "base/player_control.h"
#include "base/ui_port.h"
#include "i18n/localize.h"
#include "speech/speak.h"
#include "youtube/youtube_links.h"

namespace harkwell {

YouTubePlayback::YouTubePlayback(YouTubePlaybackHost host) : host_(std::move(host)) {}

// Marks the awaited download cancelled; any result posted later finds pendingTicket_ at 0 and is
// not played.
YouTubePlayback::~YouTubePlayback() { CancelPending(); }

void YouTubePlayback::Play(std::string_view videoId) {
  CancelPending();
  const std::string id = CleanVideoId(videoId);
  // The id is cleaned and checked before it can reach yt-dlp or become a file name.
  if (!IsUsableId(id)) return Say(Localize("Failed to play this video"));
  const YouTubeCache cache = host_.cache();
  // A finished refresh copy is promoted first, so the newer file plays. If the cache has no audio
  // after promotion, the video is downloaded again.
  if (cache.CachedAudio(id)) {
    cache.PromoteRefreshCopy(id);
    if (auto audio = cache.CachedAudio(id)) return PlayCached(id, *audio);
  }
  StartDownload(id);
}

void YouTubePlayback::PlayCached(const std::string& id, const std::filesystem::path& audio) {
  std::weak_ptr<bool> alive = alive_;
  // The weak alive_ copy drops the player's answer if this object has gone by the time it arrives.
  host_.player.PlayAndReport(audio.string(), [this, alive, id](bool opened) {
    if (alive.expired()) return;
    if (!opened) return Say(Localize("Failed to play this video"));
    Say(Localize("Playing from cache"));
    // A file with chapters came from a download that embeds them: nothing
    // to refresh. One without may predate that, and is fetched again once.
    if (host_.player.HasChapters()) {
      // The marker records that this id needs no refresh, which StartRefresh checks.
      host_.cache().CreateMarker(id);
    } else {
      StartRefresh(id);
    }
  });
}

void YouTubePlayback::StartDownload(const std::string& id) {
  const YtdlpProgram ytdlp = host_.ytdlp();
  if (!IsYtdlpAvailable(ytdlp.path)) return Say(Localize("Failed to play this video"));
  Say(Localize("Downloading audio"));
  // Tickets start at 1, so 0 can mean that no download is awaited.
  const std::intptr_t ticket = ++nextTicket_;
  {
    std::lock_guard lock(mutex_);
    // Registered before the worker starts, so OnAudioReady finds the entry even if the worker ends
    // at once. busy_ is a multiset: a download and a refresh of the same id each hold an entry,
    // and each erase removes only one.
    downloads_[ticket] = {id, std::nullopt};
    busy_.insert(id);
  }
  pendingTicket_ = ticket;
  const YouTubeCache cache = host_.cache();
  const std::string webBase = host_.webBase();
  UiPort* port = &host_.port;
  pendingJob_ = host_.jobs.Start([this, cache, ytdlp, webBase, id, ticket, port](const std::atomic<bool>& cancel) {
    auto audio = DownloadToCache(cache, ytdlp, webBase, id, &cancel);
    {
      std::lock_guard lock(mutex_);
      downloads_[ticket].audio = std::move(audio);
      busy_.erase(busy_.find(id));
    }
    // Posted even after a cancel or failure, so OnAudioReady always takes the entry out of
    // downloads_; `audio` is then empty.
    port->PostMessage(message::kYouTubeAudioReady, 0, ticket);
  });
  if (!pendingJob_) {  // no worker: the program is ending
    std::lock_guard lock(mutex_);
    downloads_.erase(ticket);
    busy_.erase(busy_.find(id));
    // Nothing is awaited any more, so a later ready message with any ticket is ignored.
    pendingTicket_ = 0;
  }
}

void YouTubePlayback::OnAudioReady(std::intptr_t ticket) {
  Download download;
  {
    std::lock_guard lock(mutex_);
    const auto found = downloads_.find(ticket);
    // An unknown ticket has already been handled, or was removed because no worker could start.
    if (found == downloads_.end()) return;
    download = std::move(found->second);
    downloads_.erase(found);
  }
  // The user has started another video since: this one is only cached.
  if (ticket != pendingTicket_) return;
  pendingTicket_ = 0;
  // Dropping the flag leaves the finished worker alone; CancelPending will not touch it.
  pendingJob_.reset();
  if (!download.audio) return Say(Localize("Failed to play this video"));
  std::weak_ptr<bool> alive = alive_;
  host_.player.PlayAndReport(download.audio->string(), [this, alive](bool opened) {
    if (!alive.expired()) Say(Localize(opened ? "Playing" : "Failed to play this video"));
  });
}

void YouTubePlayback::StartRefresh(const std::string& id) {
  const YouTubeCache cache = host_.cache();
  // At most one refresh per id: a marker says none is needed, and a refresh copy means one has
  // finished and waits for the next play to promote it.
  if (cache.HasMarker(id) || cache.HasRefreshCopy(id)) return;
  const YtdlpProgram ytdlp = host_.ytdlp();
  if (!IsYtdlpAvailable(ytdlp.path)) return;
  {
    std::lock_guard lock(mutex_);
    // Listed as busy, so BusyIds reports the id while RefreshCachedAudio rewrites its audio.
    busy_.insert(id);
  }
  const std::string webBase = host_.webBase();
  const JobCancelFlag job = host_.jobs.Start([this, cache, ytdlp, webBase, id](const std::atomic<bool>& cancel) {
    RefreshCachedAudio(cache, ytdlp, webBase, id, &cancel);
    std::lock_guard lock(mutex_);
    // Removes the single entry inserted above, leaving any concurrent download's entry in place.
    busy_.erase(busy_.find(id));
  });
  if (!job) {
    std::lock_guard lock(mutex_);
    busy_.erase(busy_.find(id));
  }
}

std::set<std::string> YouTubePlayback::BusyIds() const {
  std::lock_guard lock(mutex_);
  // Converting the multiset to a set lists an id held by two jobs only once.
  return {busy_.begin(), busy_.end()};
}

void YouTubePlayback::CancelPending() {
  // Only raises the worker's cancel flag. The worker still posts its ticket, and OnAudioReady
  // drops the result because pendingTicket_ is then 0.
  if (pendingJob_) pendingJob_->store(true);
  pendingJob_.reset();
  pendingTicket_ = 0;
}

void YouTubePlayback::Say(std::string_view text) const {
  if (host_.speak) {
    host_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
