// The Song History list's line for one entry: the title, a tab, and the
// capture time in local time.
#pragma once

#include <string>

#include "db/library_database.h"

namespace harkwell {

// "title\tYYYY-MM-DD HH:MM:SS". Line breaks and other control characters in
// the title show as spaces so one entry stays one line; copying uses the
// stored title, not this line. A time the clock cannot show reads "?".
std::string SongHistoryLine(const SongHistoryRow& entry);

}  // namespace harkwell
