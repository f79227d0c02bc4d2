// Repeating events over local calendar dates: an occurrence is a date and a
// clock time, stepped by the repeat type and only then made an instant.
#include "scheduler/next_occurrence.h"

#include <optional>

#include "scheduler/local_calendar.h"

namespace harkwell {
namespace {

// A weekly event must keep its weekday; a few days of margin keep every
// fast-forward before `now` whatever the zone's offset.
constexpr std::int64_t kFastForwardMarginDays = 8;
// Bounds the loops against a damaged row; real events need a handful.
constexpr int kMostSteps = 1000;

struct Occurrence {
  CivilDate date;
  int minuteOfDay = 0;
};

bool IsWeekend(const CivilDate& date) {
  const int weekday = Weekday(date);
  return weekday == 0 || weekday == 6;
}

CivilDate StepDate(const CivilDate& date, RepeatType repeat) {
  switch (repeat) {
    case RepeatType::kDaily:
      return AddDays(date, 1);
    case RepeatType::kWeekly:
      return AddDays(date, 7);
    case RepeatType::kWeekdays: {
      CivilDate next = AddDays(date, 1);
      while (IsWeekend(next)) next = AddDays(next, 1);
      return next;
    }
    case RepeatType::kWeekends: {
      CivilDate next = AddDays(date, 1);
      while (!IsWeekend(next)) next = AddDays(next, 1);
      return next;
    }
    case RepeatType::kMonthly:
      return NextMonthSameDay(date);
    case RepeatType::kOnce:
      break;
  }
  return date;
}

// The date and clock time whose occurrence is `scheduledTime`. Usually the
// local date of `scheduledTime`; a day or two earlier when that occurrence
// fell in a gap and was moved to the first minute after it (a whole skipped
// day moves 07:00 on the 30th to 00:00 on the 31st).
std::optional<Occurrence> OccurrenceAt(std::int64_t scheduledTime, int clockMinute) {
  const std::optional<LocalTime> local = ToLocalTime(scheduledTime);
  if (!local) return std::nullopt;
  const int minute = clockMinute >= 0 && clockMinute < kMinutesPerDay ? clockMinute : local->minuteOfDay;
  for (int daysBack = 0; daysBack <= 2; ++daysBack) {
    const CivilDate date = AddDays(local->date, -daysBack);
    if (ResolveLocalTime(date, minute) == scheduledTime) return Occurrence{date, minute};
  }
  return Occurrence{local->date, minute};
}

// Moves an occurrence long before `today` close to it in one go, keeping
// what the steps would have kept: the weekday of a weekly event, and for a
// monthly one the day it settles on once a short month has run it over.
CivilDate FastForward(CivilDate date, RepeatType repeat, const CivilDate& today) {
  const CivilDate cutoff = AddDays(today, -kFastForwardMarginDays);
  if (date >= cutoff) return date;
  switch (repeat) {
    case RepeatType::kDaily:
    case RepeatType::kWeekdays:
    case RepeatType::kWeekends:
      return cutoff;
    case RepeatType::kWeekly:
      return AddDays(date, (DaysFromCivil(cutoff) - DaysFromCivil(date)) / 7 * 7);
    case RepeatType::kMonthly: {
      for (int step = 0; date.day > 28 && date < cutoff && step < 24; ++step) date = NextMonthSameDay(date);
      if (date.day > 28 || date >= cutoff) return date;
      const std::int64_t months = (cutoff.year - date.year) * 12 + (cutoff.month - date.month) - 1;
      return months > 0 ? AddMonthsToEarlyDay(date, months) : date;
    }
    case RepeatType::kOnce:
      break;
  }
  return date;
}

// The first occurrence from `date` on that lies after `after`.
std::optional<std::int64_t> FirstAfter(CivilDate date, int minuteOfDay, RepeatType repeat, std::int64_t after) {
  for (int step = 0; step < kMostSteps; ++step) {
    const std::optional<std::int64_t> time = ResolveLocalTime(date, minuteOfDay);
    if (!time) return std::nullopt;
    if (*time > after) return time;
    date = StepDate(date, repeat);
  }
  return std::nullopt;
}

}  // namespace

bool IsRepeating(int repeatType) {
  return repeatType >= static_cast<int>(RepeatType::kDaily) && repeatType <= static_cast<int>(RepeatType::kMonthly);
}

std::int64_t NextOccurrence(std::int64_t scheduledTime, int repeatType, int clockMinute) {
  if (!IsRepeating(repeatType)) return scheduledTime;
  const auto repeat = static_cast<RepeatType>(repeatType);
  const std::optional<Occurrence> current = OccurrenceAt(scheduledTime, clockMinute);
  if (!current) return scheduledTime;
  return FirstAfter(StepDate(current->date, repeat), current->minuteOfDay, repeat, scheduledTime)
      .value_or(scheduledTime);
}

std::int64_t NextOccurrenceAfter(std::int64_t scheduledTime, int repeatType, int clockMinute, std::int64_t now) {
  if (!IsRepeating(repeatType)) return scheduledTime;
  const auto repeat = static_cast<RepeatType>(repeatType);
  const std::optional<Occurrence> current = OccurrenceAt(scheduledTime, clockMinute);
  if (!current) return scheduledTime;
  CivilDate next = StepDate(current->date, repeat);
  if (const std::optional<LocalTime> today = ToLocalTime(now)) next = FastForward(next, repeat, today->date);
  const std::int64_t after = now > scheduledTime ? now : scheduledTime;
  return FirstAfter(next, current->minuteOfDay, repeat, after).value_or(scheduledTime);
}

}  // namespace harkwell
