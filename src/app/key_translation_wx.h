// Turns a wx key event into the modifier set and key of the command table.
#pragma once

#include <wx/event.h>

namespace harkwell {

unsigned KeyModifiersOf(const wxKeyEvent& event);
// The key as the command table names it: the upper-case letter, the digit of
// the top-row key whatever the layout puts on it (so Shift+1 is Shift+1 on a
// US or a French keyboard alike), punctuation, or a SpecialKey; 0 for others.
int KeyOf(const wxKeyEvent& event);

}  // namespace harkwell
