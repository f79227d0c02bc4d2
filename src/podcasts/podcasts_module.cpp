// Joins the podcast subsystem to the program: its command, its message,
// its dialog and its stop step.
#include "podcasts/podcasts_module.h"

#include "base/command_ids.h"
#include "base/program_services.h"
#include "base/ui_port.h"
#include "settings/settings_store.h"

namespace harkwell {

// The completion callback holds a reference to `services.port`, so the services must outlive the
// download manager; it posts kEpisodeDownloadDone with the job id and 1 or 0, and the message
// comes back through Messages() to OnDownloadFinished instead of being handled inside the
// callback.
PodcastsModule::PodcastsModule(ProgramServices& services, WebFetch fetch) : services_(services) {
  UiPort& port = services.port;
  downloads_ = std::make_unique<DownloadManager>(DownloadHost{
      fetch, [&port](int jobId, bool success) { port.PostMessage(message::kEpisodeDownloadDone, jobId, success ? 1 : 0); },
      {}});
  // The controller is built second because it keeps a reference to *downloads_; `fetch` is still
  // whole in the line above because only this line moves it.
  controller_ = std::make_unique<PodcastsController>(
      PodcastsServices{port, services.player, services.settings.Values(), *downloads_, std::move(fetch), {}});
}

// Stop may already have run as the stop step, so both calls it makes must tolerate a second call.
PodcastsModule::~PodcastsModule() { Stop(); }

std::vector<CommandRoute> PodcastsModule::Commands() {
  return {{command::kPodcasts, command::kPodcasts,
           [this](int, std::intptr_t) { services_.port.ShowDialog(dialog::kPodcasts); }}};
}

std::vector<MessageRoute> PodcastsModule::Messages() {
  return {{message::kEpisodeDownloadDone, [this](std::intptr_t wParam, std::intptr_t lParam) {
             // wParam and lParam are the job id and the 1 or 0 posted by the constructor's
             // callback.
             downloads_->OnDownloadFinished(static_cast<int>(wParam), lParam != 0);
           }}};
}

std::vector<StopStep> PodcastsModule::StopSteps() {
  // Part files are temporary files: cancelled downloads leave none behind.
  return {{StopStage::kTemporaryFiles, [this] { Stop(); }}};
}

std::vector<int> PodcastsModule::Dialogs() const { return {dialog::kPodcasts}; }

void PodcastsModule::Stop() {
  // The controller stops before the download manager shuts down.
  controller_->Stop();
  downloads_->Shutdown();
}

}  // namespace harkwell
