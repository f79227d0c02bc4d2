// Turning a video id into sound: the cached audio at once when the video was
// played before ("Playing from cache"), otherwise the audio is downloaded
// into the cache on a worker ("Downloading audio") and played when message
// 1029 says it is there ("Playing"). A newer play cancels the download of an
// older one that has not started playing yet; a late answer is ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "youtube/background_jobs.h"
#include "youtube/youtube_cache.h"
#include "youtube/ytdlp_command.h"

namespace harkwell {

class PlayerControl;
class UiPort;

struct YouTubePlaybackHost {
  UiPort& port;
  PlayerControl& player;
  BackgroundJobs& jobs;
  // Read on the UI thread at each play.
  std::function<YtdlpProgram()> ytdlp;
  std::function<YouTubeCache()> cache;
  std::function<std::string()> webBase;
  // Defaults to the program's Speak.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

class YouTubePlayback {
 public:
  explicit YouTubePlayback(YouTubePlaybackHost host);
  ~YouTubePlayback();
  YouTubePlayback(const YouTubePlayback&) = delete;
  YouTubePlayback& operator=(const YouTubePlayback&) = delete;

  // PlayYouTubeVideo: a search result or a pasted video link.
  void Play(std::string_view videoId);
  // Message 1029: the download of ticket `ticket` has ended.
  void OnAudioReady(std::intptr_t ticket);
  // Ids whose audio is being downloaded into the cache now; any thread.
  std::set<std::string> BusyIds() const;

 private:
  struct Download {
    std::string id;
    std::optional<std::filesystem::path> audio;  // set when it ended well
  };

  void PlayCached(const std::string& id, const std::filesystem::path& audio);
  void StartDownload(const std::string& id);
  void StartRefresh(const std::string& id);
  void CancelPending();
  void Say(std::string_view text) const;

  YouTubePlaybackHost host_;
  mutable std::mutex mutex_;  // downloads_ and busy_, which workers fill
  std::map<std::intptr_t, Download> downloads_;
  std::multiset<std::string> busy_;
  std::intptr_t nextTicket_ = 0;
  std::intptr_t pendingTicket_ = 0;  // the download the user waits for; 0 when none
  JobCancelFlag pendingJob_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace harkwell
