// Commands, messages and timers whose owning subsystem is not built yet. The
// main window ignores them like unknown numbers. Each subsystem, when it
// arrives, wires its numbers in the dispatcher and removes its lines here.
#pragma once

#include <array>
#include <string_view>

namespace harkwell {

struct UnwiredRange {
  int first;
  int last;
  std::string_view waitsFor;
};

// Sized by hand: an array of no ranges must still compile.
inline constexpr std::array<UnwiredRange, 3> kUnwiredCommands{{
    {106, 106, "tray icon"},
    {700, 700, "tray icon"},
    {702, 702, "tray icon"},
}};

// Window messages waiting for their owners, for the same reason.
inline constexpr std::array<UnwiredRange, 1> kUnwiredMessages{{
    {1034, 1034, "tray icon"},
}};

}  // namespace harkwell
