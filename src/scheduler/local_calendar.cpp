// Civil date arithmetic (days since the epoch and back, after the well-known
// era-of-400-years method) and local clock times through localtime_r.
#include "scheduler/local_calendar.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace harkwell {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// Far beyond any offset a zone has used (about -12 to +15 hours): the window
// that holds every instant at which the local clock can show a given time.
constexpr std::int64_t kOffsetWindowSeconds = 16 * 3600;
// Years the C library handles comfortably; a damaged row may ask for more.
constexpr std::int64_t kLargestYear = 100'000'000;

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

std::int64_t FloorModulo(std::int64_t value, std::int64_t divisor) {
  return value - FloorDivide(value, divisor) * divisor;
}

bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The local clock reading of an instant as seconds since 1970-01-01 00:00 of
// the local calendar: the instant plus the zone's offset at that instant.
std::optional<std::int64_t> LocalReading(std::int64_t unixSeconds) {
  const auto time = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return std::nullopt;
  return unixSeconds + local.tm_gmtoff;
}

}  // namespace

std::int64_t DaysFromCivil(const CivilDate& date) {
  const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDivide(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t month = date.month;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468;
}

CivilDate CivilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = FloorDivide(days, 146'097);
  const std::int64_t dayOfEra = days - era * 146'097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const auto month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int DaysInMonth(std::int64_t year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)];
}

int Weekday(const CivilDate& date) {
  // 1970-01-01 was a Thursday.
  return static_cast<int>(FloorModulo(DaysFromCivil(date) + 4, 7));
}

CivilDate AddDays(const CivilDate& date, std::int64_t days) { return CivilFromDays(DaysFromCivil(date) + days); }

CivilDate NextMonthSameDay(const CivilDate& date) {
  CivilDate next = date.month == 12 ? CivilDate{date.year + 1, 1, date.day} : CivilDate{date.year, date.month + 1, date.day};
  const int length = DaysInMonth(next.year, next.month);
  if (next.day > length) {
    next.day -= length;
    next = next.month == 12 ? CivilDate{next.year + 1, 1, next.day} : CivilDate{next.year, next.month + 1, next.day};
  }
  return next;
}

CivilDate AddMonthsToEarlyDay(const CivilDate& date, std::int64_t months) {
  const std::int64_t index = date.year * 12 + (date.month - 1) + months;
  return {FloorDivide(index, 12), static_cast<int>(FloorModulo(index, 12)) + 1, date.day};
}

std::optional<LocalTime> ToLocalTime(std::int64_t unixSeconds) {
  const std::optional<std::int64_t> reading = LocalReading(unixSeconds);
  if (!reading) return std::nullopt;
  const std::int64_t secondOfDay = FloorModulo(*reading, kSecondsPerDay);
  return LocalTime{CivilFromDays(FloorDivide(*reading, kSecondsPerDay)), static_cast<int>(secondOfDay / 60),
                   static_cast<int>(secondOfDay % 60)};
}

std::optional<std::int64_t> ResolveLocalTime(const CivilDate& date, int minuteOfDay) {
  if (minuteOfDay < 0 || minuteOfDay >= kMinutesPerDay || date.year > kLargestYear || date.year < -kLargestYear) {
    return std::nullopt;
  }
  const std::int64_t wanted = DaysFromCivil(date) * kSecondsPerDay + minuteOfDay * 60;

  // Every instant showing `wanted` is `wanted` minus the offset in force at
  // that instant; the offsets around it are those before and after any change.
  std::optional<std::int64_t> earliest;
  for (const std::int64_t probe : {wanted - kOffsetWindowSeconds, wanted, wanted + kOffsetWindowSeconds}) {
    const std::optional<std::int64_t> probeReading = LocalReading(probe);
    if (!probeReading) return std::nullopt;
    const std::int64_t candidate = wanted - (*probeReading - probe);
    if (LocalReading(candidate) == wanted && (!earliest || candidate < *earliest)) earliest = candidate;
  }
  if (earliest) return earliest;

  // The clock never shows it: find the instant it jumps past it.
  std::int64_t before = wanted - kOffsetWindowSeconds;
  std::int64_t after = wanted + kOffsetWindowSeconds;
  const std::optional<std::int64_t> beforeReading = LocalReading(before);
  const std::optional<std::int64_t> afterReading = LocalReading(after);
  if (!beforeReading || !afterReading || *beforeReading >= wanted || *afterReading <= wanted) return std::nullopt;
  while (after - before > 1) {
    const std::int64_t middle = before + (after - before) / 2;
    const std::optional<std::int64_t> reading = LocalReading(middle);
    if (!reading) return std::nullopt;
    (*reading > wanted ? after : before) = middle;
  }
  const std::int64_t pastMinute = FloorModulo(LocalReading(after).value_or(wanted), 60);
  return pastMinute == 0 ? after : after + (60 - pastMinute);
}

}  // namespace harkwell
