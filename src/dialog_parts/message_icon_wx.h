// The wx message-box style flag of the port's message icons, shared by the
// port and the dialogs that show boxes of their own.
#pragma once

#include <wx/defs.h>

#include "base/ui_port.h"

namespace harkwell {

inline long MessageIconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return wxICON_INFORMATION;
    case MessageIcon::Warning: return wxICON_WARNING;
    case MessageIcon::Error: return wxICON_ERROR;
  }
  return wxICON_INFORMATION;
}

}  // namespace harkwell
