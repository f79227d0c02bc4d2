// The one-field modal dialog behind UiPort::AskText: a labelled edit field
// with OK and Cancel, or a read-only multi-line viewer closed by Enter or Escape.
#pragma once

#include <wx/window.h>

#include <optional>
#include <string>

#include "base/ui_port.h"

namespace harkwell {

std::optional<std::string> RunTextPromptDialog(wxWindow* parent, const TextPrompt& prompt);

}  // namespace harkwell
