// The scheduler's clocks, behind a seam so tests can set the time. The wall
// clock decides what is due. The elapsed clock measures how long a timed
// event has run: it counts the time the machine slept and ignores the wall
// clock being set, so a 30-minute recording ends 30 minutes after it began.
#pragma once

#include <cstdint>

namespace harkwell {

class SchedulerClock {
 public:
  virtual ~SchedulerClock() = default;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t WallMs() = 0;
  // Milliseconds since an arbitrary start, sleep included, never set back.
  virtual std::int64_t ElapsedMs() = 0;
};

// The system's clocks (the elapsed one is CLOCK_BOOTTIME).
SchedulerClock& SystemSchedulerClock();

}  // namespace harkwell
