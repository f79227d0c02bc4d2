// The calendar rules of repeating events in real time zones (tzdata): steps
// in local days across both daylight-saving changes (Paris, New York), a
// 30-minute change (Lord Howe) and a skipped day (Apia), month ends, year
// ends, leap years, and the catch-up after a long absence.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <tuple>

#include "scheduler/local_calendar.h"
#include "scheduler/next_occurrence.h"
#include "scheduler_test_support.h"

namespace harkwell::testing {
namespace {

// Repeat codes as the scheduler's functions take them; any other value, such as 9 below, leaves
// the time unchanged.
constexpr int kOnce = 0, kDaily = 1, kWeekly = 2, kWeekdays = 3, kWeekends = 4, kMonthly = 5;

// The scheduled and expected values are local readings with their UTC offset, so each expected
// text pins both the wall clock and the offset after the step.
struct StepCase {
  const char* zone;
  const char* scheduled;
  int repeat;
  int clockMinute;  // -1: the clock time of `scheduled`
  const char* expected;
  const char* why;
};

// The step moves to the next local day the rule allows and then sets the clock time. A skipped
// time becomes the first minute after the gap, a repeated time takes the earlier instant, and a
// month overflow rolls on: 31 January plus a month is 3 March, or 2 March in a leap year.
// clockMinute 150 is 02:30 and 420 is 07:00. Apia has no 30 December 2011, so a daily step from
// the 29th lands on the 31st at 00:00.
TEST(NextOccurrence, StepsInLocalDaysAtTheChosenClockTime) {
  const StepCase cases[] = {
      {"Europe/Paris", "2025-03-29 07:00 +0100", kDaily, -1, "2025-03-30 07:00 +0200", "into summer time"},
      {"Europe/Paris", "2025-10-25 07:00 +0200", kDaily, -1, "2025-10-26 07:00 +0100", "out of summer time"},
      {"Europe/Paris", "2025-03-29 02:30 +0100", kDaily, -1, "2025-03-30 03:00 +0200", "skipped: minute after the gap"},
      {"Europe/Paris", "2025-03-30 03:00 +0200", kDaily, 150, "2025-03-31 02:30 +0200", "back to 02:30 after the gap"},
      {"Europe/Paris", "2025-10-25 02:30 +0200", kDaily, -1, "2025-10-26 02:30 +0200", "repeated: the first"},
      {"Europe/Paris", "2025-10-26 02:30 +0200", kDaily, -1, "2025-10-27 02:30 +0100", "repeated: once only"},
      {"Europe/Paris", "2025-03-27 07:00 +0100", kWeekly, -1, "2025-04-03 07:00 +0200", "weekly into summer time"},
      {"Europe/Paris", "2025-03-28 07:00 +0100", kWeekdays, -1, "2025-03-31 07:00 +0200", "Friday to Monday"},
      {"Europe/Paris", "2025-03-31 07:00 +0200", kWeekdays, -1, "2025-04-01 07:00 +0200", "Monday to Tuesday"},
      {"Europe/Paris", "2025-03-29 09:00 +0100", kWeekends, -1, "2025-03-30 09:00 +0200", "Saturday to Sunday"},
      {"Europe/Paris", "2025-03-30 09:00 +0200", kWeekends, -1, "2025-04-05 09:00 +0200", "Sunday to Saturday"},
      {"Europe/Paris", "2025-01-31 07:00 +0100", kMonthly, -1, "2025-03-03 07:00 +0100", "31 January to 3 March"},
      {"Europe/Paris", "2024-01-31 07:00 +0100", kMonthly, -1, "2024-03-02 07:00 +0100", "leap year: 2 March"},
      {"Europe/Paris", "2025-03-03 07:00 +0100", kMonthly, -1, "2025-04-03 07:00 +0200", "keeps the 3rd"},
      {"Europe/Paris", "2025-01-29 07:00 +0100", kMonthly, -1, "2025-03-01 07:00 +0100", "no 29 February in 2025"},
      {"Europe/Paris", "2024-01-29 07:00 +0100", kMonthly, -1, "2024-02-29 07:00 +0100", "29 February in 2024"},
      {"Europe/Paris", "2025-12-31 07:00 +0100", kMonthly, -1, "2026-01-31 07:00 +0100", "December to January"},
      {"Europe/Paris", "2025-02-28 02:30 +0100", kMonthly, -1, "2025-03-28 02:30 +0100", "monthly before the gap"},
      {"Europe/Paris", "2025-12-31 23:30 +0100", kDaily, -1, "2026-01-01 23:30 +0100", "year end"},
      {"Europe/Paris", "2024-02-28 07:00 +0100", kDaily, -1, "2024-02-29 07:00 +0100", "leap day"},
      {"Europe/Paris", "2024-02-29 07:00 +0100", kDaily, -1, "2024-03-01 07:00 +0100", "after the leap day"},
      {"Europe/Paris", "2025-03-29 07:00 +0100", kOnce, -1, "2025-03-29 07:00 +0100", "once: unchanged"},
      {"Europe/Paris", "2025-03-29 07:00 +0100", 9, -1, "2025-03-29 07:00 +0100", "unknown: unchanged"},
      {"America/New_York", "2025-03-08 07:00 -0500", kDaily, -1, "2025-03-09 07:00 -0400", "into summer time"},
      {"America/New_York", "2025-03-08 02:15 -0500", kDaily, -1, "2025-03-09 03:00 -0400", "skipped 02:15"},
      {"America/New_York", "2025-11-01 01:30 -0400", kDaily, -1, "2025-11-02 01:30 -0400", "repeated: the first"},
      {"America/New_York", "2025-11-02 01:30 -0400", kDaily, -1, "2025-11-03 01:30 -0500", "repeated: once only"},
      {"America/New_York", "2025-10-27 18:00 -0400", kWeekly, -1, "2025-11-03 18:00 -0500", "weekly out of it"},
      {"America/New_York", "2024-12-31 23:59 -0500", kWeekdays, -1, "2025-01-01 23:59 -0500", "new year"},
      {"Australia/Lord_Howe", "2025-10-04 02:10 +1030", kDaily, -1, "2025-10-05 02:30 +1100", "30-minute gap"},
      {"Australia/Lord_Howe", "2025-10-04 07:00 +1030", kDaily, -1, "2025-10-05 07:00 +1100", "half-hour change"},
      {"Australia/Lord_Howe", "2025-04-05 01:45 +1100", kDaily, -1, "2025-04-06 01:45 +1100", "repeated half hour"},
      {"Australia/Lord_Howe", "2025-04-06 01:45 +1100", kDaily, -1, "2025-04-07 01:45 +1030", "once only"},
      {"Pacific/Apia", "2011-12-29 07:00 -1000", kDaily, -1, "2011-12-31 00:00 +1400", "the skipped day"},
      {"Pacific/Apia", "2011-12-31 00:00 +1400", kDaily, 420, "2011-12-31 07:00 +1400", "after the skipped day"},
      {"Pacific/Apia", "2011-12-23 07:00 -1000", kWeekly, -1, "2011-12-31 00:00 +1400", "weekly on the lost Friday"},
      {"Pacific/Apia", "2011-12-31 00:00 +1400", kWeekly, 420, "2012-01-06 07:00 +1400", "then the next Friday"},
      {"Pacific/Apia", "2011-12-31 00:00 +1400", kWeekdays, 420, "2012-01-02 07:00 +1400", "lost Friday to Monday"},
  };
  for (const StepCase& c : cases) {
    // A fresh zone object for each case, living only for this iteration.
    TimeZone zone(c.zone);
    EXPECT_EQ(Local(NextOccurrence(At(c.scheduled), c.repeat, c.clockMinute)), c.expected)
        << c.zone << ", " << c.why;
  }
}

struct CatchUpCase {
  const char* zone;
  const char* scheduled;
  int repeat;
  const char* now;
  const char* expected;
  const char* why;
};

// Steps repeat until the result is strictly after now, so an occurrence equal to now steps once
// more. Monthly catch-up keeps the day an earlier overflow produced: 31 January 2024 becomes 2
// March, then the 2nd of each month, giving 2 July 2025. 31 May 2015 rolls to 1 July and then
// stays on the 1st.
TEST(NextOccurrence, AfterALongAbsenceMovesToTheFirstOccurrenceAfterNow) {
  const CatchUpCase cases[] = {
      {"Europe/Paris", "2025-03-28 07:00 +0100", kDaily, "2025-03-30 12:00 +0200", "2025-03-31 07:00 +0200",
       "two days missed"},
      {"Europe/Paris", "2025-03-28 07:00 +0100", kDaily, "2025-03-29 07:00 +0100", "2025-03-30 07:00 +0200",
       "an occurrence at now is not after now"},
      {"Europe/Paris", "2025-03-28 07:00 +0100", kDaily, "2025-03-28 07:00 +0100", "2025-03-29 07:00 +0100",
       "on time: one step"},
      {"Europe/Paris", "2025-03-06 07:00 +0100", kWeekly, "2025-03-29 12:00 +0100", "2025-04-03 07:00 +0200",
       "weekly keeps its Thursday"},
      {"Europe/Paris", "2025-03-28 07:00 +0100", kWeekdays, "2025-03-31 08:00 +0200", "2025-04-01 07:00 +0200",
       "Friday, off until Monday 08:00"},
      {"Europe/Paris", "2025-03-22 10:00 +0100", kWeekends, "2025-03-26 10:00 +0100", "2025-03-29 10:00 +0100",
       "weekends skip the week"},
      {"Europe/Paris", "2024-01-31 07:00 +0100", kMonthly, "2025-06-15 12:00 +0200", "2025-07-02 07:00 +0200",
       "monthly keeps the day leap February gave"},
      {"Europe/Paris", "2015-05-31 07:00 +0200", kMonthly, "2025-06-15 12:00 +0200", "2025-07-01 07:00 +0200",
       "ten years of months"},
      {"Europe/Paris", "1970-01-01 01:00 +0100", kDaily, "2025-03-30 12:00 +0200", "2025-03-31 01:00 +0200",
       "a time at the epoch"},
      {"Pacific/Apia", "2011-12-28 07:00 -1000", kDaily, "2011-12-31 05:00 +1400", "2011-12-31 07:00 +1400",
       "missed across the skipped day"},
  };
  for (const CatchUpCase& c : cases) {
    TimeZone zone(c.zone);
    // -1 keeps the clock time of the scheduled value.
    EXPECT_EQ(Local(NextOccurrenceAfter(At(c.scheduled), c.repeat, -1, At(c.now))), c.expected)
        << c.zone << ", " << c.why;
  }
}

// Values at and near both int64 ends must not wrap into a past occurrence: the answer is either
// the input untouched or later than now.
TEST(NextOccurrence, DamagedTimesComeBackUnchangedOrInTheFuture) {
  TimeZone zone("Europe/Paris");
  const std::int64_t now = At("2025-03-30 12:00 +0200");
  for (const std::int64_t damaged : {INT64_MIN, INT64_MIN / 2, std::int64_t{-1}, INT64_MAX / 2, INT64_MAX}) {
    for (const int repeat : {kDaily, kWeekly, kWeekdays, kWeekends, kMonthly}) {
      const std::int64_t next = NextOccurrenceAfter(damaged, repeat, -1, now);
      EXPECT_TRUE(next == damaged || next > now) << damaged << " repeat " << repeat;
      NextOccurrence(damaged, repeat, 99'999);  // an impossible clock minute is no crash either
    }
  }
}

// Every 13th day across ±800,000 days from the epoch, about 2,190 years each way, checks the date
// in both directions and the weekday, with 0 meaning Sunday as in tm_wday.
TEST(LocalCalendar, CivilDaysAgreeWithTheCLibrary) {
  for (std::int64_t days = -800'000; days <= 800'000; days += 13) {
    const auto time = static_cast<std::time_t>(days * 86'400);
    std::tm utc{};
    ASSERT_NE(gmtime_r(&time, &utc), nullptr);
    const CivilDate date = CivilFromDays(days);
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
    ASSERT_EQ(date, (CivilDate{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday})) << days;
    ASSERT_EQ(DaysFromCivil(date), days);
    ASSERT_EQ(Weekday(date), utc.tm_wday) << days;
  }
}

// Every hour of two years, in zones with the changes of each kind: where the
// clock shows the time exactly once, the C library's mktime gives the same
// instant; where it never shows it, the answer is the end of the gap; where
// twice, the earlier.
TEST(LocalCalendar, ResolvedTimesAgreeWithMktimeAndSettleGapsAndRepeats) {
  for (const char* name : {"Europe/Paris", "America/New_York", "Australia/Lord_Howe", "Pacific/Apia", "UTC"}) {
    TimeZone zone(name);
    int gaps = 0, repeats = 0;
    // Two whole years, 2011 and 2012, so each non-UTC zone has at least one gap and one repeat to
    // cross.
    for (std::int64_t days = DaysFromCivil({2011, 1, 1}); days < DaysFromCivil({2013, 1, 1}); ++days) {
      const CivilDate date = CivilFromDays(days);
      // Half-hour steps, so readings inside Lord Howe's 30-minute change are hit as well.
      for (int minute = 0; minute < kMinutesPerDay; minute += 30) {
        // Every requested reading must resolve to an instant, even one the clock skips.
        const std::optional<std::int64_t> resolved = ResolveLocalTime(date, minute);
        ASSERT_TRUE(resolved) << name;
        const std::optional<LocalTime> shown = ToLocalTime(*resolved);
        ASSERT_TRUE(shown);
        // Exact means the instant reads back as the requested date and minute with zero seconds.
        const bool exact = shown->date == date && shown->minuteOfDay == minute && shown->second == 0;
        if (!exact) {
          // A gap: the clock shows a later time, and a second earlier it
          // showed an earlier one.
          ++gaps;
          const std::optional<LocalTime> before = ToLocalTime(*resolved - 1);
          ASSERT_TRUE(before);
          EXPECT_TRUE(std::tie(shown->date, shown->minuteOfDay) > std::tie(date, minute)) << name << " " << days;
          EXPECT_TRUE(std::tie(before->date, before->minuteOfDay) < std::tie(date, minute)) << name << " " << days;
          continue;
        }
        // Shown twice when the same reading comes back an offset change
        // later; never the later of the two.
        const auto showsSame = [&](std::int64_t shift) {
          const std::optional<LocalTime> other = ToLocalTime(*resolved + shift);
          return other && other->date == date && other->minuteOfDay == minute;
        };
        // If the same reading appeared 30 or 60 minutes earlier, the resolver would have picked
        // the later of two instants.
        EXPECT_FALSE(showsSame(-3600) || showsSame(-1800)) << name << " " << days << " " << minute;
        // For a repeated reading mktime with tm_isdst -1 may choose either instant, so the mktime
        // comparison below is skipped.
        if (showsSame(3600) || showsSame(1800)) {
          ++repeats;
          continue;
        }
        std::tm fields{};
        fields.tm_year = static_cast<int>(date.year) - 1900;
        fields.tm_mon = date.month - 1;
        fields.tm_mday = date.day;
        fields.tm_hour = minute / 60;
        fields.tm_min = minute % 60;
        // -1 lets mktime decide from the zone's rules whether summer time applies on that date.
        fields.tm_isdst = -1;
        EXPECT_EQ(*resolved, static_cast<std::int64_t>(std::mktime(&fields))) << name << " " << days << " " << minute;
      }
    }
    // Each zone's changes really were crossed (none in UTC).
    const bool changes = std::string(name) != "UTC";
    // Proves the gap and repeat branches above actually ran in every zone that has changes.
    EXPECT_EQ(gaps > 0, changes) << name;
    EXPECT_EQ(repeats > 0, changes) << name;
  }
}

}  // namespace
}  // namespace harkwell::testing
