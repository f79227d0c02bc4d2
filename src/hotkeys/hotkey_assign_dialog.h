// The Assign Global Hotkey dialog (600): an action and the combination
// recorded from the keys pressed in its key field.
#pragma once

#include <wx/window.h>

#include <optional>

namespace harkwell {

struct HotkeyAssignment {
  unsigned modifiers = 0;  // hotkey_modifier bits
  unsigned virtualKey = 0;  // 0: no key yet
  int action = 0;
};

// Shows the dialog modally over `parent`, titled for adding or editing;
// the assignment on OK, nothing on Cancel. The caller releases the
// program's own grabs for its duration.
std::optional<HotkeyAssignment> ShowAssignHotkeyDialog(wxWindow* parent, const HotkeyAssignment& start, bool editing);

}  // namespace harkwell
