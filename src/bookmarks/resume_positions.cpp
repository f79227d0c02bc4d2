// The length rule shared by storing and restoring resume positions, over the
// file_positions table.
#include "bookmarks/resume_positions.h"

#include <cmath>

#include "db/library_database.h"

namespace harkwell {
namespace {

// True when RememberPosMinutes is on and the file is at least that long.
// A length that is not a finite positive number counts as no length.
bool TakesPart(const Settings& settings, double lengthSeconds) {
  if (settings.rememberPosMinutes <= 0) return false;
  if (!std::isfinite(lengthSeconds) || lengthSeconds <= 0.0) return false;
  return static_cast<double>(settings.rememberPosMinutes) * 60.0 <= lengthSeconds;
}

}  // namespace

double GetResumePosition(std::string_view path, const Settings& settings, double lengthSeconds) {
  if (!TakesPart(settings, lengthSeconds)) return 0.0;
  const double stored = LoadPosition(path);
  // A damaged row may hold NaN; the comparisons below reject it too.
  return stored > 0.0 && stored < lengthSeconds ? stored : 0.0;
}

bool StorePosition(std::string_view path, const Settings& settings, double lengthSeconds,
                   double positionSeconds) {
  if (!TakesPart(settings, lengthSeconds)) return false;
  // SQLite would store NaN as NULL and a negative place means nothing; keep
  // the earlier position rather than overwrite it with either.
  if (!std::isfinite(positionSeconds) || positionSeconds < 0.0) return false;
  if (!IsDatabaseOpen()) return false;
  SavePosition(path, positionSeconds);
  return true;
}

}  // namespace harkwell
