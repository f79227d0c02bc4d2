// What every dialog of the program does, whoever wrote it: Escape closes it
// from any control, and the screen reader hears it as a dialog under its
// title (a message box under its caption, not its type).
#pragma once

class wxApp;

namespace harkwell {

void InstallDialogManners(wxApp& app);

}  // namespace harkwell
