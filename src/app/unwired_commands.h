// Commands, messages and timers whose owning subsystem is not built yet. The
// main window ignores them like unknown numbers. Each subsystem, when it
// arrives, wires its numbers in the dispatcher and removes its lines here.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace harkwell {

struct UnwiredRange {
  int first;
  int last;
  std::string_view waitsFor;
};

// Empty now that every owner is built; kept for the next numbers that wait.
inline constexpr std::array<UnwiredRange, 0> kUnwiredCommands{};

// Window messages and timers waiting for their owners, for the same reason.
inline constexpr std::array<UnwiredRange, 0> kUnwiredMessages{};

inline constexpr std::array<UnwiredRange, 0> kUnwiredTimers{};

}  // namespace harkwell
