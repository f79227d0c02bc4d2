// Commands, messages and timers whose owning subsystem is not built yet. The
// main window ignores them like unknown numbers. Each subsystem, when it
// arrives, wires its numbers in the dispatcher and removes its lines here.
#pragma once

#include <span>
#include <string_view>

namespace harkwell {

struct UnwiredRange {
  int first;
  int last;
  std::string_view waitsFor;
};

inline constexpr UnwiredRange kUnwiredCommands[] = {
    {106, 106, "tray icon"},
    {700, 700, "tray icon"},
    {702, 702, "tray icon"},
};

// Window messages and timers waiting for their owners, for the same reason.
inline constexpr UnwiredRange kUnwiredMessages[] = {
    {1034, 1034, "tray icon"},
};

// Every timer has its owner now; an empty array is not valid C++.
inline constexpr std::span<const UnwiredRange> kUnwiredTimers{};

}  // namespace harkwell
