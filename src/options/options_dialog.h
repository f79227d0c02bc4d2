// The Options dialog (500): 13 notebook pages built from the table of
// options_layout.h, filled from and taken over by the options module.
#pragma once

#include <wx/window.h>

namespace harkwell {

class OptionsModule;
class HotkeysModule;

// Shows the dialog modally over `parent` (the main window, whose menu is
// translated at once when the language changes); returns when it is closed.
void ShowOptionsDialog(wxWindow* parent, OptionsModule& options, HotkeysModule* hotkeys);

}  // namespace harkwell
