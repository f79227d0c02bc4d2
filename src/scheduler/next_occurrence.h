// When a repeating event is due next. Steps are taken in local calendar days
// at the event's clock time, so a 07:00 daily event stays at 07:00 across
// daylight-saving changes; a clock time the change skips fires at the first
// minute after the gap, one it repeats fires once.
#pragma once

#include <cstdint>

namespace harkwell {

enum class RepeatType { kOnce = 0, kDaily = 1, kWeekly = 2, kWeekdays = 3, kWeekends = 4, kMonthly = 5 };

// Whether `repeatType` is one of the repeating types (Daily to Monthly).
bool IsRepeating(int repeatType);

// The occurrence after the one due at `scheduledTime`. `clockMinute` is the
// clock time the user chose (hour × 60 + minute), which `scheduledTime` may
// not show when its day skipped it; -1 takes the clock time of
// `scheduledTime`. Monthly keeps the day of the month, a day the next month
// lacks running over into the month after (31 January gives 3 March, and the
// 3rd is kept afterwards). Once and unknown types give `scheduledTime` itself.
std::int64_t NextOccurrence(std::int64_t scheduledTime, int repeatType, int clockMinute = -1);

// The first occurrence after `now`: after a long absence (the machine off
// for days) an event moves past all the occurrences it missed rather than to
// another time in the past.
std::int64_t NextOccurrenceAfter(std::int64_t scheduledTime, int repeatType, int clockMinute, std::int64_t now);

}  // namespace harkwell
