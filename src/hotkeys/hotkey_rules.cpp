// The checks of the Assign dialog.
#include "hotkeys/hotkey_rules.h"

#include "hotkeys/virtual_keys.h"
#include "i18n/localize.h"

namespace harkwell {
namespace {

constexpr unsigned kF1 = 0x70;
constexpr unsigned kF12 = 0x7B;
constexpr unsigned kInsert = 0x2D;
constexpr unsigned kCapsLock = 0x14;

}  // namespace

bool IsConsoleSwitchKey(unsigned modifiers, unsigned virtualKey) {
  const unsigned ctrlAlt = hotkey_modifier::kCtrl | hotkey_modifier::kAlt;
  // Both Ctrl and Alt must be set, and extra modifiers do not help: Ctrl+Alt+Shift+F5 is refused
  // too. The range is F1..F12 inclusive, so F13 (0x7C) passes.
  return (modifiers & ctrlAlt) == ctrlAlt && virtualKey >= kF1 && virtualKey <= kF12;
}

AssignmentCheck CheckAssignment(unsigned modifiers, unsigned virtualKey) {
  // The order of the checks decides which message the dialog shows. A missing key is reported
  // before a missing modifier, and the console case is reported before the screen-reader warning.
  if (virtualKey == 0) return AssignmentCheck::kNoKey;
  // Only bits inside hotkey_modifier::kAll count, so other bits alone do not meet the modifier
  // rule.
  if ((modifiers & hotkey_modifier::kAll) == 0) return AssignmentCheck::kNoModifier;
  if (IsConsoleSwitchKey(modifiers, virtualKey)) return AssignmentCheck::kConsoleSwitch;
  // Orca's own modifier is Insert (desktop layout) or Caps Lock (laptop layout).
  if (virtualKey == kInsert || virtualKey == kCapsLock) return AssignmentCheck::kScreenReaderKey;
  return AssignmentCheck::kAccepted;
}

std::string AssignmentMessage(AssignmentCheck check) {
  switch (check) {
    case AssignmentCheck::kAccepted: return {};
    case AssignmentCheck::kNoKey: return "Please enter a hotkey.";
    case AssignmentCheck::kNoModifier: return "Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift).";
    case AssignmentCheck::kConsoleSwitch:
      return Localize("Ctrl+Alt with F1 to F12 switches to another console, so it cannot be a global hotkey. "
                      "Please choose another combination.");
    case AssignmentCheck::kScreenReaderKey:
      return Localize("Insert and Caps Lock are the screen reader's own modifier keys, so this combination may "
                      "never reach Harkwell. Use it anyway?");
  }
  // This is reached only for a value outside the enumerators, and it gives empty text, as
  // kAccepted does.
  return {};
}

}  // namespace harkwell
