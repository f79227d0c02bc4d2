// Formatting and parsing of clock times.
#include "player/clock_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace harkwell {
namespace {

constexpr std::size_t kJumpTextLimit = 63;

// A run of digits with an optional sign, as scanf's "%d" takes it after
// leading white space; advances `at`.
std::optional<long> ReadInteger(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  std::size_t cursor = at;
  bool negative = false;
  if (cursor < text.size() && (text[cursor] == '+' || text[cursor] == '-')) negative = text[cursor++] == '-';
  const std::size_t digitsStart = cursor;
  long value = 0;
  while (cursor < text.size() && text[cursor] >= '0' && text[cursor] <= '9') {
    if (value < 100000000) value = value * 10 + (text[cursor] - '0');
    ++cursor;
  }
  if (cursor == digitsStart) return std::nullopt;
  at = cursor;
  return negative ? -value : value;
}

// Integers separated by ':'; as many as the text holds from its start, at most three.
int ReadClockFields(std::string_view text, long (&fields)[3]) {
  std::size_t at = 0;
  int count = 0;
  while (count < 3) {
    const std::optional<long> value = ReadInteger(text, at);
    if (!value) break;
    fields[count++] = *value;
    if (at >= text.size() || text[at] != ':') break;
    ++at;
  }
  return count;
}

}  // namespace

std::string FormatClock(double seconds) {
  const long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long>(seconds) : 0;
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

double ParseJumpTime(std::string_view text) {
  text = text.substr(0, kJumpTextLimit);
  long fields[3] = {0, 0, 0};
  const int count = ReadClockFields(text, fields);
  if (count == 3) return static_cast<double>(fields[0] * 3600 + fields[1] * 60 + fields[2]);
  if (count == 2) return static_cast<double>(fields[0] * 60 + fields[1]);
  const std::string copy(text);
  char* end = nullptr;
  const double seconds = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || !std::isfinite(seconds)) return -1.0;
  return seconds;
}

}  // namespace harkwell
