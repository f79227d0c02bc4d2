// What the bookmark command and the Bookmarks dialog do with the player: add
// a bookmark at the current place, and jump to one. The player is reached
// only through the callbacks of BookmarkHost.
#pragma once

#include <functional>
#include <string_view>

#include "db/library_database.h"
#include "playlist/play_queue.h"

namespace harkwell {

struct BookmarkHost {
  // The playing position in seconds, 0 when nothing is loaded.
  std::function<double()> currentPositionSeconds;
  // PlayEntry(index, autoplay): makes queue entry `index` current and opens it
  // (storing the resume position of the entry being left).
  std::function<void(int index, bool autoplay)> playEntry;
  // SeekTo(seconds) on what is playing; no effect when nothing is loaded.
  std::function<void(double seconds)> seekTo;
  // Announcements; the program's Speak when left empty.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

// Command 800 (M): bookmarks the current queue entry at the current position
// and speaks "Bookmark added". Silent without a current entry or when the
// database refuses the row. True when a bookmark was added.
bool AddBookmarkAtCurrentPosition(const PlayQueue& queue, const BookmarkHost& host);

// Plays `bookmark`: the first queue entry naming its location becomes current
// (not restarted when it already is), else the queue is replaced by that
// location alone; then playback seeks to the bookmark's position.
void JumpToBookmark(PlayQueue& queue, const BookmarkHost& host, const BookmarkRow& bookmark);

// Speaks through the host, or the program's Speak when the host has none.
void SpeakThrough(const BookmarkHost& host, std::string_view text, bool interrupt);

}  // namespace harkwell
