// Queue edits in linear time: removal compacts the list once instead of
// erasing entry by entry, so "select all, Delete" stays quick on long queues.
#include "playlist_manager/queue_edits.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace harkwell {
namespace {

int EntryCount(const PlayQueue& queue) { return static_cast<int>(queue.entries.size()); }

// Swaps entries `upper` and `upper + 1`; the current index follows its entry.
void SwapWithNext(PlayQueue& queue, int upper) {
  using std::swap;
  swap(queue.entries[static_cast<std::size_t>(upper)], queue.entries[static_cast<std::size_t>(upper) + 1]);
  if (queue.current == upper) {
    queue.current = upper + 1;
  } else if (queue.current == upper + 1) {
    queue.current = upper;
  }
}

}  // namespace

// Out-of-range indices are dropped, then sort and unique give the ascending, repeat-free form the
// edits below expect; e.g. {3, -1, 1, 3, 9} with 5 entries gives {1, 3}.
std::vector<int> ValidSelection(const std::vector<int>& selected, int entryCount) {
  std::vector<int> valid;
  valid.reserve(selected.size());
  for (const int index : selected) {
    if (index >= 0 && index < entryCount) valid.push_back(index);
  }
  std::sort(valid.begin(), valid.end());
  valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
  return valid;
}

void RemoveEntries(PlayQueue& queue, const std::vector<int>& indices) {
  if (indices.empty()) return;
  // One flag per entry lets the compaction test membership in constant time, which keeps removal
  // linear.
  std::vector<bool> removed(queue.entries.size(), false);
  for (const int index : indices) removed[static_cast<std::size_t>(index)] = true;

  // The current index is adjusted before entries move; e.g. current 4 with {1, 2} removed becomes
  // 2, since two removed indices lie below it.
  if (queue.current >= 0) {
    if (queue.current < EntryCount(queue) && removed[static_cast<std::size_t>(queue.current)]) {
      queue.current = -1;
    } else {
      const auto below = std::count_if(indices.begin(), indices.end(), [&](int index) { return index < queue.current; });
      queue.current -= static_cast<int>(below);
    }
  }

  std::size_t kept = 0;
  for (std::size_t i = 0; i < queue.entries.size(); ++i) {
    if (removed[i]) continue;
    // Kept entries slide down to the next free slot in their order; an entry already in place is
    // not moved onto itself.
    if (kept != i) queue.entries[kept] = std::move(queue.entries[i]);
    ++kept;
  }
  queue.entries.resize(kept);
}

bool MoveEntriesUp(PlayQueue& queue, const std::vector<int>& indices) {
  if (indices.empty() || indices.front() <= 0 || indices.back() >= EntryCount(queue)) return false;
  // Ascending order lets adjacent selected entries move as a block: for {2, 3}, the entry at 1 is
  // swapped past both and ends at 3.
  for (const int index : indices) SwapWithNext(queue, index - 1);
  return true;
}

bool MoveEntriesDown(PlayQueue& queue, const std::vector<int>& indices) {
  if (indices.empty() || indices.front() < 0 || indices.back() >= EntryCount(queue) - 1) return false;
  // Descending order mirrors the upward case; for {1, 2}, the entry at 3 is swapped past both and
  // ends at 1.
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) SwapWithNext(queue, *it);
  return true;
}

void InsertEntries(PlayQueue& queue, int position, const std::vector<std::string>& locations) {
  if (locations.empty()) return;
  position = std::clamp(position, 0, EntryCount(queue));
  queue.entries.insert(queue.entries.begin() + position, locations.begin(), locations.end());
  // A current index equal to `position` moves too, because its entry is pushed after the inserted
  // ones.
  if (queue.current >= position) queue.current += static_cast<int>(locations.size());
}

}  // namespace harkwell
