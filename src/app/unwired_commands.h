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

// Sized by hand: an array of no ranges must still compile. Every owner is
// built now; the lists stay for the next numbers that wait.
inline constexpr std::array<UnwiredRange, 0> kUnwiredCommands{};

// Window messages waiting for their owners, for the same reason.
inline constexpr std::array<UnwiredRange, 0> kUnwiredMessages{};

}  // namespace harkwell
