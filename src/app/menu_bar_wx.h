// Builds the main menu bar from the menu table, in English: translation into
// the UI language happens in place afterwards, as for every window.
#pragma once

#include <wx/menu.h>

namespace harkwell {

wxMenuBar* BuildMenuBar();

// Items whose key GTK refuses as a menu accelerator (a plain arrow key): wx
// drops the key from their label, so they are translated from the table's
// text here, and the key is shown beside them all the same.
void LabelPlainKeyItems(wxMenuBar* menuBar);

}  // namespace harkwell
