// When the next minute check runs: just after the next minute boundary of the
// wall clock, so an event set for 07:00 starts within a fraction of a second
// of 07:00:00 whatever the timer's drift, or at a fixed period for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace harkwell {

// The environment variable that replaces the minute boundaries by a fixed
// period in milliseconds (1 to 60000), for tests that cannot wait minutes.
inline constexpr std::string_view kCheckPeriodVariable = "HARKWELL_SCHEDULER_PERIOD_MS";
// How far past the boundary the check aims: timers may fire a little early.
inline constexpr int kBoundaryMarginMs = 20;

// Milliseconds from `wallMs` until the next check: `periodMs` when it is set,
// else until `kBoundaryMarginMs` past the next minute boundary.
int MsUntilNextCheck(std::int64_t wallMs, std::optional<int> periodMs);

// The period written in the variable; nothing when it is absent, not a whole
// number, or outside 1..60000.
std::optional<int> CheckPeriodFromText(std::optional<std::string_view> text);

}  // namespace harkwell
