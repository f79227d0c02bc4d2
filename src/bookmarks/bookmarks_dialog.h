// The Bookmarks dialog (810): a thin wx view over BookmarksController.
#pragma once

#include <wx/window.h>

namespace harkwell {

class BookmarksController;

// Shows the dialog modally over `parent`; returns when it is closed, after a
// jump when one was chosen. The controller is reopened on every call.
void ShowBookmarksDialog(wxWindow* parent, BookmarksController& controller);

}  // namespace harkwell
