// The playlist manager's command, dialog and follow message.
#include "playlist_manager/playlist_manager_module.h"

#include "base/command_ids.h"
#include "base/player_control.h"
#include "base/ui_port.h"
#include "settings/settings_store.h"

namespace harkwell {

// The controller gets the queue and a host of callbacks: playing an entry through the player,
// reading the clipboard's URI list and text through the port, and reading the follow setting anew
// on each call; the fourth member is left empty. The lambdas hold references into the services,
// which must outlive the controller.
PlaylistManagerModule::PlaylistManagerModule(ProgramServices& services)
    : services_(services),
      controller_(std::make_unique<PlaylistManagerController>(
          services.queue,
          PlaylistManagerHost{
              [&player = services.player](int index, bool autoplay) { player.PlayEntry(index, autoplay); },
              [&port = services.port] { return ClipboardContents{port.ClipboardUriList(), port.ClipboardText()}; },
              [&settings = services.settings] { return settings.Values().playlistFollow; },
              {}})) {}

std::vector<CommandRoute> PlaylistManagerModule::Commands() {
  return {{command::kPlaylist, command::kPlaylist,
           [this](int, std::intptr_t) { services_.port.ShowDialog(dialog::kPlaylistManager); }}};
}

std::vector<MessageRoute> PlaylistManagerModule::Messages() {
  // Both message arguments are ignored; the controller is only told that the follow message
  // arrived.
  return {{message::kPlaylistFollow, [this](std::intptr_t, std::intptr_t) { controller_->Follow(); }}};
}

std::vector<int> PlaylistManagerModule::Dialogs() const { return {dialog::kPlaylistManager}; }

}  // namespace harkwell
