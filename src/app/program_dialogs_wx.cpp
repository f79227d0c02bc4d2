// The table from dialog numbers to the dialogs that exist so far.
#include "app/program_dialogs_wx.h"

#include "app/application.h"
#include "base/command_ids.h"
#include "bookmarks/bookmarks_dialog.h"
#include "history/song_history_dialog.h"
#include "playlist_manager/playlist_manager_dialog.h"

namespace harkwell {

void ShowProgramDialog(wxWindow* parent, Application& application, int dialogId) {
  switch (dialogId) {
    case dialog::kBookmarks: return ShowBookmarksDialog(parent, application.Bookmarks());
    case dialog::kPlaylistManager: return ShowPlaylistManagerDialog(parent, application.PlaylistManager());
    case dialog::kSongHistory: return ShowSongHistoryDialog(parent, application.SongHistory());
    default: return;
  }
}

}  // namespace harkwell
