// Display texts built from database rows: the bookmark label and the
// scheduled event's list line. Never localized.
#pragma once

#include <string>
#include <string_view>

#include "db/library_database.h"

namespace harkwell {

// "<file name> @ m:ss", or "h:mm:ss" from one hour on; seconds truncated.
std::string BookmarkLabel(std::string_view path, double positionSeconds);
// "[On] name - Play @ 2025-03-14 07:00 (Weekdays) [30 min]" in local time.
std::string ScheduledEventListText(const ScheduledEventRow& event);

}  // namespace harkwell
