// The program's own dialogs by their numbers: the window layer builds each
// one over the core object that holds its logic.
#pragma once

#include <wx/window.h>

namespace harkwell {

class Application;

void ShowProgramDialog(wxWindow* parent, Application& application, int dialogId);

}  // namespace harkwell
