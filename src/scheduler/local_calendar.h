// Calendar dates and local clock times for the scheduler: date arithmetic in
// the proleptic Gregorian calendar (pure integers), and the one place where a
// local date and clock time becomes an instant, through the C library's time
// zone rules (TZ, tzdata). Nothing here knows about events.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace harkwell {

inline constexpr int kMinutesPerDay = 24 * 60;

struct CivilDate {
  std::int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// Days since 1970-01-01 (negative before), and back.
std::int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(std::int64_t days);
int DaysInMonth(std::int64_t year, int month);
// 0 Sunday, 1 Monday ... 6 Saturday.
int Weekday(const CivilDate& date);
CivilDate AddDays(const CivilDate& date, std::int64_t days);
// The same day one month on. A day that month lacks runs over into the next
// one, as the C library normalises it: 31 January gives 3 March (2 March in a
// leap year), 31 December gives 31 January.
CivilDate NextMonthSameDay(const CivilDate& date);
// `months` whole months on; only for days every month has (1..28).
CivilDate AddMonthsToEarlyDay(const CivilDate& date, std::int64_t months);

struct LocalTime {
  CivilDate date;
  int minuteOfDay = 0;  // hour × 60 + minute
  int second = 0;
};

// The local date and clock time of an instant in the process's time zone;
// nothing when the C library cannot represent it.
std::optional<LocalTime> ToLocalTime(std::int64_t unixSeconds);

// The instant at which the local clock shows `date` at `minuteOfDay`. When the
// clock passes that time twice (the hour repeated as summer time ends), the
// first of them. When the clock skips it (the hour skipped as summer time
// starts, a whole day skipped by a change of time zone), the first whole
// minute after the gap. Nothing for dates the C library cannot represent.
std::optional<std::int64_t> ResolveLocalTime(const CivilDate& date, int minuteOfDay);

}  // namespace harkwell
