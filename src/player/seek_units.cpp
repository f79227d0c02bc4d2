// The seek-unit table and the unit cycle.
#include "player/seek_units.h"

#include <array>
#include <string>

#include "i18n/localize.h"

namespace harkwell {
namespace {

// Thirteen units in index order: nine time units, three track units and one chapter unit with
// amount 0. Cycling moves by index, so this order is the order the user steps through.
constexpr std::array<SeekUnit, kSeekUnitCount> kUnits{{
    {1, SeekUnitKind::Time, "1 second"},
    {5, SeekUnitKind::Time, "5 seconds"},
    {10, SeekUnitKind::Time, "10 seconds"},
    {30, SeekUnitKind::Time, "30 seconds"},
    {60, SeekUnitKind::Time, "1 minute"},
    {300, SeekUnitKind::Time, "5 minutes"},
    {600, SeekUnitKind::Time, "10 minutes"},
    {1800, SeekUnitKind::Time, "30 minutes"},
    {3600, SeekUnitKind::Time, "1 hour"},
    {1, SeekUnitKind::Tracks, "1 track"},
    {5, SeekUnitKind::Tracks, "5 tracks"},
    {10, SeekUnitKind::Tracks, "10 tracks"},
    {0, SeekUnitKind::Chapter, "1 chapter"},
}};

bool InTable(int index) { return index >= 0 && index < kSeekUnitCount; }

}  // namespace

// An out-of-range index falls back to entry 1; -1 yields the "5 seconds" unit.
const SeekUnit& SeekUnitAt(int index) { return kUnits[static_cast<std::size_t>(InTable(index) ? index : 1)]; }

bool IsSeekUnitUsable(const Settings& settings, int index, const SeekUnitContext& context) {
  if (!InTable(index)) return false;
  // The chapter unit ignores seekAmountEnabled: it needs only the chapterSeek setting and chapters
  // in what plays.
  if (index == kChapterSeekUnit) return settings.chapterSeek && context.hasChapters;
  if (!settings.seekAmountEnabled[static_cast<std::size_t>(index)]) return false;
  // Track units need at least two queue entries; a time unit needs only its enabled flag.
  return kUnits[static_cast<std::size_t>(index)].kind != SeekUnitKind::Tracks || context.queueSize >= 2;
}

int SeekUnitSeconds(int index) {
  // The table's last index and any out-of-range index give 5; every other index gives its amount.
  return index >= 0 && index < kSeekUnitCount - 1 ? kUnits[static_cast<std::size_t>(index)].amount : 5;
}

int FirstEnabledTimeUnit(const Settings& settings) {
  for (int index = 0; index < kSeekUnitCount; ++index) {
    if (kUnits[static_cast<std::size_t>(index)].kind == SeekUnitKind::Time &&
        settings.seekAmountEnabled[static_cast<std::size_t>(index)]) {
      return index;
    }
  }
  // -1 means no time unit is enabled.
  return -1;
}

std::string SeekUnitName(int index) {
  return InTable(index) ? Localize(kUnits[static_cast<std::size_t>(index)].name) : std::string();
}

std::string CycleSeekUnit(Settings& settings, int direction, const SeekUnitContext& context) {
  int usable = 0;
  int firstUsable = -1;
  for (int index = 0; index < kSeekUnitCount; ++index) {
    if (!IsSeekUnitUsable(settings, index, context)) continue;
    if (firstUsable < 0) firstUsable = index;
    ++usable;
  }
  // With nothing usable, the unit is reset to index 1, and its name is returned without looking at
  // the table.
  if (usable == 0) {
    settings.currentSeek = 1;
    return Localize("5 seconds");
  }
  // A current unit that is no longer usable, or out of range, becomes the first usable one before
  // stepping.
  if (!IsSeekUnitUsable(settings, settings.currentSeek, context)) settings.currentSeek = firstUsable;
  // With a single usable unit there is nothing to step to.
  if (usable == 1) return SeekUnitName(settings.currentSeek);
  int candidate = settings.currentSeek;
  for (int step = 0; step < kSeekUnitCount; ++step) {
    // Example: usable units 1, 4 and 9 with current 4 and direction +1; indexes 5 to 8 are skipped
    // and 9 becomes current. From 9, no later usable index exists, the walk runs past the end, and
    // 9 stays.
    candidate += direction;
    if (!InTable(candidate)) break;  // no wrap-around: the end repeats its name
    if (IsSeekUnitUsable(settings, candidate, context)) {
      settings.currentSeek = candidate;
      break;
    }
  }
  return SeekUnitName(settings.currentSeek);
}

}  // namespace harkwell
