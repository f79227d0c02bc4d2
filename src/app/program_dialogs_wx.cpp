// The table from dialog numbers to the dialogs that exist so far.
#include "app/program_dialogs_wx.h"

#include "app/application.h"

namespace harkwell {

void ShowProgramDialog(wxWindow*, Application&, int) {}

}  // namespace harkwell
