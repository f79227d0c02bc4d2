// The seek units the arrow keys move by: nine time units, three track units
// and the chapter unit, each switched on or off in the settings, and the
// stepping between the usable ones.
#pragma once

#include <cstddef>
#include <string_view>

#include "settings/settings.h"

namespace harkwell {

enum class SeekUnitKind { Time, Tracks, Chapter };

struct SeekUnit {
  int amount;  // seconds or tracks; unused for the chapter unit
  SeekUnitKind kind;
  std::string_view name;  // catalogue key of its spoken name
};

inline constexpr int kSeekUnitCount = 13;
inline constexpr int kChapterSeekUnit = 12;

const SeekUnit& SeekUnitAt(int index);  // index 0..12

// What decides whether a unit can be chosen now.
struct SeekUnitContext {
  std::size_t queueSize = 0;
  bool hasChapters = false;
};

bool IsSeekUnitUsable(const Settings& settings, int index, const SeekUnitContext& context);
// The table amount for units 0..11, and 5 for any other value.
int SeekUnitSeconds(int index);
// The first time unit whose switch is on, or -1.
int FirstEnabledTimeUnit(const Settings& settings);

// Steps CurrentSeek by `direction` (-1 or +1) over the usable units without
// wrapping, and returns the localized name to speak.
std::string CycleSeekUnit(Settings& settings, int direction, const SeekUnitContext& context);
// The localized name of CurrentSeek, empty when it is out of the table.
std::string SeekUnitName(int index);

}  // namespace harkwell
