// Bookmark labels and scheduled event list lines, built as the lists are read.
#include "db/row_text.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "support/file_name.h"

namespace harkwell {
namespace {

std::string FileName(std::string_view path) { return std::string(FileNamePart(path)); }

// A damaged row may hold a negative, huge or non-numeric position; show 0:00
// for those rather than overflow.
long long WholeSeconds(double positionSeconds) {
  // The cap keeps the cast to long long in range. NaN and -5 both give 0, and 125.9 gives 125.
  constexpr double kLargest = 1e15;
  if (!std::isfinite(positionSeconds) || positionSeconds <= 0.0) return 0;
  return static_cast<long long>(std::fmin(positionSeconds, kLargest));
}

const char* ActionWord(int action) {
  static constexpr const char* kWords[] = {"Play", "Record", "Play+Record"};
  // Any value outside 0..2 shows "Unknown" instead of reading past the table.
  return action >= 0 && action < 3 ? kWords[action] : "Unknown";
}

const char* RepeatWord(int repeatType) {
  static constexpr const char* kWords[] = {"Once",     "Daily",    "Weekly",
                                           "Weekdays", "Weekends", "Monthly"};
  // Any value outside 0..5 shows "Unknown".
  return repeatType >= 0 && repeatType < 6 ? kWords[repeatType] : "Unknown";
}

// Returns "?" when the time cannot be converted to local time or formatted.
std::string LocalMinuteText(std::int64_t unixSeconds) {
  const auto time = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&time, &local) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) {
    return "?";
  }
  return text;
}

}  // namespace

// For 125.9 seconds, total is 125, giving "2:05". For 3725 seconds: 3725/3600 = 1, 3725/60%60 = 2,
// 3725%60 = 5, giving "1:02:05".
std::string BookmarkLabel(std::string_view path, double positionSeconds) {
  const long long total = WholeSeconds(positionSeconds);
  char time[48];
  if (total < 3600) {
    std::snprintf(time, sizeof time, "%lld:%02lld", total / 60, total % 60);
  } else {
    std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  }
  return FileName(path) + " @ " + time;
}

std::string ScheduledEventListText(const ScheduledEventRow& event) {
  std::string text = event.enabled ? "[On] " : "[Off] ";
  text += event.name;
  text += " - ";
  text += ActionWord(event.action);
  text += " @ ";
  text += LocalMinuteText(event.scheduled_time);
  text += " (";
  text += RepeatWord(event.repeat_type);
  text += ")";
  // A duration of 0 or below adds no bracket.
  if (event.duration > 0) text += " [" + std::to_string(event.duration) + " min]";
  return text;
}

}  // namespace harkwell
