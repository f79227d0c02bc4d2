// The YouTube subsystem as the program sees it: the YouTube dialog (command
// 105, dialog 750), "Test YouTube playback" (118), "Clear YouTube cache"
// (119), the audio-ready message (1029), and at the end every download
// cancelled and every yt-dlp killed before the program goes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/module.h"
#include "settings/environment.h"
#include "youtube/api_search.h"
#include "youtube/background_jobs.h"
#include "youtube/youtube_cache.h"
#include "youtube/youtube_playback.h"
#include "youtube/youtube_search_controller.h"

namespace harkwell {

class PlayerControl;
class UiPort;
struct ProgramServices;
struct Settings;

struct YouTubeModuleParts {
  // The process environment in the program; a test's own folders in tests.
  EnvironmentLookup environment = ProcessEnvironment();
  // The Data API's GET; empty: searches use yt-dlp alone.
  FetchFunction fetch;
  // Whether libmpv can be loaded, for the diagnostics; run on a worker.
  std::function<bool()> libmpvAvailable;
};

class YouTubeModule : public Module {
 public:
  // In the program: the process environment and the program's HTTP client.
  explicit YouTubeModule(ProgramServices& services);
  YouTubeModule(UiPort& port, Settings& settings, PlayerControl& player, YouTubeModuleParts parts);
  ~YouTubeModule() override;

  std::string_view Name() const override { return "youtube"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<MessageRoute> Messages() override;
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;
  std::vector<int> Dialogs() const override;

  // Command 105: the dialog, or a warning when there is no yt-dlp.
  void OpenDialog();
  // Command 118: the diagnostics box, once gathered on a worker.
  void TestPlayback();
  // Command 119: asks, then empties the cache.
  void ClearCache();
  // The Download button: the audio saved to the Downloads folder.
  void DownloadVideo(const VideoResult& video);
  // Cancels every download and waits for every worker; removes what
  // interrupted downloads left in the cache.
  void Stop();

  YouTubeSearchController& Search() { return *search_; }
  // For windows that may outlive the module at the program's end.
  std::weak_ptr<YouTubeSearchController> SearchHandle() { return search_; }
  YouTubePlayback& Playback() { return *playback_; }
  BackgroundJobs& Jobs() { return jobs_; }
  YouTubeCache Cache() const;

 private:
  YtdlpProgram Ytdlp() const;
  SearchServices CurrentSearchServices() const;

  UiPort& port_;
  Settings& settings_;
  YouTubeModuleParts parts_;
  // The destructor's Stop joins every worker before the parts they use go.
  BackgroundJobs jobs_;
  std::unique_ptr<YouTubePlayback> playback_;
  std::shared_ptr<YouTubeSearchController> search_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace harkwell
