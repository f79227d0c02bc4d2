// The podcasts subsystem as the program sees it: command 940 opens the
// Podcasts dialog, message 1125 ends an episode download, and at exit the
// running downloads are cancelled and the workers waited for.
#pragma once

#include <memory>

#include "base/module.h"
#include "podcasts/download_manager.h"
#include "podcasts/podcasts_controller.h"
#include "podcasts/web_fetch.h"

namespace harkwell {

struct ProgramServices;

class PodcastsModule : public Module {
 public:
  PodcastsModule(ProgramServices& services, WebFetch fetch);
  ~PodcastsModule() override;

  std::string_view Name() const override { return "podcasts"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<MessageRoute> Messages() override;
  std::vector<StopStep> StopSteps() override;
  std::vector<int> Dialogs() const override;

  PodcastsController& Controller() { return *controller_; }
  DownloadManager& Downloads() { return *downloads_; }

 private:
  void Stop();

  ProgramServices& services_;
  std::unique_ptr<DownloadManager> downloads_;
  std::unique_ptr<PodcastsController> controller_;
};

}  // namespace harkwell
