// The system clocks behind SchedulerClock.
#include "scheduler/scheduler_clock.h"

#include <time.h>

#include <chrono>

namespace harkwell {
namespace {

class SystemClocks final : public SchedulerClock {
 public:
  std::int64_t WallMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  // std::chrono's steady clock stands still while the machine sleeps.
  std::int64_t ElapsedMs() override {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
  }
};

}  // namespace

SchedulerClock& SystemSchedulerClock() {
  static SystemClocks clocks;
  return clocks;
}

}  // namespace harkwell
