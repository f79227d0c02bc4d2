// Which combinations can be global hotkeys: the Assign dialog's checks and
// the reasons a stored hotkey cannot work.
#pragma once

#include <string>

namespace harkwell {

enum class AssignmentCheck {
  kAccepted,
  kNoKey,               // nothing was pressed
  kNoModifier,          // a hotkey needs Ctrl, Alt, Shift or Super
  kConsoleSwitch,       // Ctrl+Alt+F1..F12: X never delivers them
  kScreenReaderKey,     // Insert or Caps Lock: accepted after a warning
};

AssignmentCheck CheckAssignment(unsigned modifiers, unsigned virtualKey);

// Ctrl+Alt with F1..F12 switches virtual consoles: the grab succeeds and
// the key never arrives.
bool IsConsoleSwitchKey(unsigned modifiers, unsigned virtualKey);

// The text the Assign dialog shows for a refused or doubtful combination
// (nothing for an accepted one). The first two keep their English wording in
// every language, as they always have.
std::string AssignmentMessage(AssignmentCheck check);

}  // namespace harkwell
