// The name a screen reader reads for a control whose visible text says little
// ("..." on a browse button). wxWindow::SetName does not reach AT-SPI; this
// sets the accessible name of the control's GTK widget.
#pragma once

#include <wx/window.h>

#include <string_view>

namespace harkwell {

void SetAccessibleName(wxWindow* control, std::string_view name);

}  // namespace harkwell
