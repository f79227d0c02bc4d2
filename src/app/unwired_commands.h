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
    {105, 105, "youtube search"},
    {106, 106, "tray icon"},
    {107, 107, "radio dialog"},
    {108, 108, "scheduler"},
    {112, 112, "updates"},
    {113, 113, "radio favourites"},
    {118, 119, "youtube cache and diagnostics"},
    {700, 700, "tray icon"},
    {702, 702, "tray icon"},
    {940, 940, "podcasts"},
    {1200, 1280, "video"},
};

// Window messages and timers waiting for their owners, for the same reason.
inline constexpr UnwiredRange kUnwiredMessages[] = {
    {1029, 1029, "youtube playback"},
    {1034, 1034, "tray icon"},
    {1125, 1125, "podcast downloads"},
    {1224, 1225, "updates"},
};

inline constexpr UnwiredRange kUnwiredTimers[] = {
    {402, 403, "scheduler"},
    {410, 410, "video: pointer hiding"},
};

}  // namespace harkwell
