// The song history as a module: its command and dialog. Titles are captured
// by the player as stations announce them (song_history_capture.h).
#pragma once

#include <memory>

#include "base/module.h"
#include "base/program_services.h"
#include "history/song_history_controller.h"

namespace harkwell {

class SongHistoryModule final : public Module {
 public:
  explicit SongHistoryModule(ProgramServices& services);

  std::string_view Name() const override { return "history"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<int> Dialogs() const override;

  SongHistoryController& Controller() { return *controller_; }

 private:
  ProgramServices& services_;
  std::unique_ptr<SongHistoryController> controller_;
};

}  // namespace harkwell
