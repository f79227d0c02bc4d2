// The bookmark commands over the player's face.
#include "bookmarks/bookmarks_module.h"

#include "base/command_ids.h"
#include "base/player_control.h"
#include "base/ui_port.h"

namespace harkwell {

// The controller keeps its own copy of a host whose callbacks refer to the player, so the player
// must outlive this module.
BookmarksModule::BookmarksModule(ProgramServices& services)
    : services_(services), controller_(std::make_unique<BookmarksController>(services.queue, Host())) {}

BookmarkHost BookmarksModule::Host() {
  PlayerControl& player = services_.player;
  // The speak callback is left empty, so announcements go through the program's Speak.
  return BookmarkHost{[&player] { return player.PositionSeconds(); },
                      [&player](int index, bool autoplay) { player.PlayEntry(index, autoplay); },
                      [&player](double seconds) { player.SeekTo(seconds); },
                      {}};
}

std::vector<CommandRoute> BookmarksModule::Commands() {
  return {
      {command::kAddBookmark, command::kAddBookmark,
       [this](int, std::intptr_t) { AddBookmarkAtCurrentPosition(services_.queue, Host()); }},
      {command::kBookmarks, command::kBookmarks,
       [this](int, std::intptr_t) { services_.port.ShowDialog(dialog::kBookmarks); }},
  };
}

std::vector<int> BookmarksModule::Dialogs() const { return {dialog::kBookmarks}; }

}  // namespace harkwell
