// The edits the playlist manager makes to the play queue: removing, moving and
// inserting entries while the current index keeps pointing at the same entry.
#pragma once

#include <string>
#include <vector>

#include "playlist/play_queue.h"

namespace harkwell {

// The selected line indices that name entries, ascending and without repeats.
std::vector<int> ValidSelection(const std::vector<int>& selected, int entryCount);

// Removes the entries at `indices` (as ValidSelection returns them). An index
// below the current one moves it down by one; removing the current entry makes
// the index -1 (what plays keeps playing).
void RemoveEntries(PlayQueue& queue, const std::vector<int>& indices);

// Moves every entry at `indices` (ascending, valid) one place up or down, the
// current index following the entry it points at. Nothing moves, and the
// result is false, when `indices` is empty or touches the edge it moves towards.
bool MoveEntriesUp(PlayQueue& queue, const std::vector<int>& indices);
bool MoveEntriesDown(PlayQueue& queue, const std::vector<int>& indices);

// Inserts `locations` in order before `position` (clamped to 0..size). A
// current index at or after the insertion point grows by the number inserted.
void InsertEntries(PlayQueue& queue, int position, const std::vector<std::string>& locations);

}  // namespace harkwell
