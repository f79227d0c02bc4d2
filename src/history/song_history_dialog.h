// The Song History dialog (991): a thin wx view over SongHistoryController.
#pragma once

#include <string_view>

#include <wx/window.h>

namespace harkwell {

class SongHistoryController;

// Shows the dialog modally over `parent` and returns when it is closed. The
// dialog lends the controller its clipboard and its Yes/No question.
void ShowSongHistoryDialog(wxWindow* parent, SongHistoryController& controller);

// Puts UTF-8 `text` on the desktop clipboard as Unicode text; false when the
// clipboard cannot be opened.
bool CopyTextToClipboard(std::string_view text);

}  // namespace harkwell
