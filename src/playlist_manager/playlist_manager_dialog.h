// The Playlist Manager window (dialog 930): the play queue as a list with
// play, remove, reorder, paste and save. Compiled only into the program.
#pragma once

class wxWindow;

namespace harkwell {

class PlaylistManagerController;

// Shows the manager modally, owned by `parent`, and returns when it closes.
// While it is open the controller counts as open, so the follow message
// (1028) handed to PlaylistManagerController::Follow reaches the list.
void ShowPlaylistManagerDialog(wxWindow* parent, PlaylistManagerController& controller);

}  // namespace harkwell
