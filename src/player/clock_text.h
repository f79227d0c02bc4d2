// Times as the player speaks and shows them ("m:ss" below an hour, "h:mm:ss"
// from an hour on) and the times a user types into the Jump to Time dialog.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// Whole seconds, truncated; negative values and non-numbers show as 0.
std::string FormatClock(double seconds);

// "h:m:s", then "m:s", then a decimal number of seconds; -1 for anything
// else. Only the first 63 characters count, as the dialog's field holds no more.
double ParseJumpTime(std::string_view text);

}  // namespace harkwell
