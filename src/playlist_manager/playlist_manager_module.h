// The playlist manager as a module: its command, its dialog, and following
// the entry that plays while the dialog is open.
#pragma once

#include <memory>

#include "base/module.h"
#include "base/program_services.h"
#include "playlist_manager/playlist_manager_controller.h"

namespace harkwell {

class PlaylistManagerModule final : public Module {
 public:
  explicit PlaylistManagerModule(ProgramServices& services);

  std::string_view Name() const override { return "playlist_manager"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<MessageRoute> Messages() override;
  std::vector<int> Dialogs() const override;

  PlaylistManagerController& Controller() { return *controller_; }

 private:
  ProgramServices& services_;
  std::unique_ptr<PlaylistManagerController> controller_;
};

}  // namespace harkwell
