// Builds the main menu bar from the menu table, in English: translation into
// the UI language happens in place afterwards, as for every window.
#pragma once

#include <wx/menu.h>

namespace harkwell {

wxMenuBar* BuildMenuBar();

}  // namespace harkwell
