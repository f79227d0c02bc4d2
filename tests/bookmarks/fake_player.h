// A stand-in for the player as the bookmark code sees it: a play queue, the
// length of every file, a playing position, and a PlayEntry that stores the
// resume position of the entry it leaves and restores that of the new one,
// the way the real player calls StorePosition and GetResumePosition.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bookmarks/bookmark_actions.h"
#include "bookmarks/resume_positions.h"
#include "playlist/play_queue.h"
#include "settings/settings.h"

namespace harkwell::testing {

class FakePlayer {
 public:
  PlayQueue queue;
  Settings settings;
  std::map<std::string, double> lengthsSeconds;  // missing: no length (a stream)
  double positionSeconds = 0.0;
  std::vector<int> playedEntries;
  std::vector<double> seeks;
  std::vector<std::pair<std::string, bool>> spoken;

  double LoadedLength() const {
    if (!queue.HasCurrent()) return 0.0;
    const auto found = lengthsSeconds.find(queue.entries[static_cast<std::size_t>(queue.current)]);
    return found == lengthsSeconds.end() ? 0.0 : found->second;
  }

  void PlayEntry(int index, bool /*autoplay*/) {
    playedEntries.push_back(index);
    if (queue.HasCurrent()) {
      StorePosition(queue.entries[static_cast<std::size_t>(queue.current)], settings, LoadedLength(),
                    positionSeconds);
    }
    queue.current = index;
    positionSeconds = 0.0;
    if (queue.HasCurrent()) {
      positionSeconds = GetResumePosition(queue.entries[static_cast<std::size_t>(index)], settings,
                                          LoadedLength());
    }
  }

  BookmarkHost Host() {
    BookmarkHost host;
    host.currentPositionSeconds = [this] { return positionSeconds; };
    host.playEntry = [this](int index, bool autoplay) { PlayEntry(index, autoplay); };
    host.seekTo = [this](double seconds) {
      seeks.push_back(seconds);
      if (queue.HasCurrent()) positionSeconds = seconds;
    };
    host.speak = [this](std::string_view text, bool interrupt) {
      spoken.emplace_back(std::string(text), interrupt);
    };
    return host;
  }
};

}  // namespace harkwell::testing
