// Clock times shown and spoken, and the times typed into Jump to Time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "player/clock_text.h"

namespace harkwell {
namespace {

TEST(ClockText, FormatsMinutesBelowAnHourAndHoursFromThere) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"},       {59.99, "0:59"},   {61, "1:01"},     {3599, "59:59"},
               {3600, "1:00:00"}, {3723.9, "1:02:03"}, {-5, "0:00"}, {std::nan(""), "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(FormatClock(c.seconds), c.text) << c.seconds;
}

TEST(ClockText, ParsesHoursMinutesSecondsThenMinutesSecondsThenSeconds) {
  const struct {
    const char* typed;
    double seconds;
  } cases[] = {{"1:02:03", 3723}, {"1:30", 90},   {"90", 90},   {"12.5", 12.5}, {" 2:05", 125},
               {"abc", -1},       {"", -1},       {":30", -1},  {"0", 0},       {"1:30 extra", 90}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseJumpTime(c.typed), c.seconds) << c.typed;
}

TEST(ClockText, OnlyTheFirst63CharactersCount) {
  // The field holds 63 characters: a number running past them is cut there.
  const std::string typed = std::string(62, ' ') + "45";
  EXPECT_DOUBLE_EQ(ParseJumpTime(typed), 4);
}

}  // namespace
}  // namespace harkwell
