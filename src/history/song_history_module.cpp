// The song history's command and dialog.
#include "history/song_history_module.h"

#include "base/command_ids.h"
#include "base/ui_port.h"

namespace harkwell {

// The module owns the controller for its whole life, and each opening of the dialog borrows it.
SongHistoryModule::SongHistoryModule(ProgramServices& services)
    : services_(services), controller_(std::make_unique<SongHistoryController>()) {}

std::vector<CommandRoute> SongHistoryModule::Commands() {
  // The command opens the dialog through the UI port, and the dialog's registration then looks
  // this module up to find its controller.
  return {{command::kSongHistory, command::kSongHistory,
           [this](int, std::intptr_t) { services_.port.ShowDialog(dialog::kSongHistory); }}};
}

std::vector<int> SongHistoryModule::Dialogs() const { return {dialog::kSongHistory}; }

}  // namespace harkwell
