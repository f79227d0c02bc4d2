// The Internet Radio dialog (850): a thin wx view over RadioController.
#pragma once

#include <wx/window.h>

namespace harkwell {

class RadioController;

// Shows the dialog modally over `parent` and returns when it is closed; what
// it started on the network is abandoned then.
void ShowRadioDialog(wxWindow* parent, RadioController& controller);

}  // namespace harkwell
