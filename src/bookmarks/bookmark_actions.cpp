// Adding a bookmark at the current place and jumping to a stored one.
#include "bookmarks/bookmark_actions.h"

#include <cmath>

#include "bookmarks/location_match.h"
#include "i18n/localize.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

// Rows written by other tools or damaged on disk may hold NaN or negative
// positions; those mean the start of the file.
double UsablePosition(double seconds) {
  return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

// An exact match wins over a case-blind one, so a queue holding both
// C:\A.mp3 and c:\a.mp3 plays the one that was bookmarked.
int FindInQueue(const PlayQueue& queue, std::string_view location) {
  const int count = static_cast<int>(queue.entries.size());
  for (int index = 0; index < count; ++index) {
    if (queue.entries[static_cast<std::size_t>(index)] == location) return index;
  }
  for (int index = 0; index < count; ++index) {
    if (SameLocation(queue.entries[static_cast<std::size_t>(index)], location)) return index;
  }
  return -1;
}

}  // namespace

void SpeakThrough(const BookmarkHost& host, std::string_view text, bool interrupt) {
  if (host.speak) {
    host.speak(text, interrupt);
  } else {
    Speak(text, interrupt);
  }
}

bool AddBookmarkAtCurrentPosition(const PlayQueue& queue, const BookmarkHost& host) {
  if (!queue.HasCurrent()) return false;
  const double position =
      UsablePosition(host.currentPositionSeconds ? host.currentPositionSeconds() : 0.0);
  const int id = AddBookmark(queue.entries[static_cast<std::size_t>(queue.current)], position);
  if (id < 0) return false;
  SpeakThrough(host, Localize("Bookmark added"), true);
  return true;
}

void JumpToBookmark(PlayQueue& queue, const BookmarkHost& host, const BookmarkRow& bookmark) {
  const int index = FindInQueue(queue, bookmark.path);
  if (index >= 0) {
    if (index != queue.current && host.playEntry) host.playEntry(index, true);
  } else {
    // The file is not queued: it becomes the whole queue. The index goes to
    // -1 first so the file that was playing gets no resume position now,
    // as with every command that replaces the queue.
    queue.entries.assign(1, bookmark.path);
    queue.current = -1;
    if (host.playEntry) host.playEntry(0, true);
  }
  if (host.seekTo) host.seekTo(UsablePosition(bookmark.position));
}

}  // namespace harkwell
