// The saved playback state: the play queue, the current item and the position
// in it, kept in the State and Playlist sections of the settings file.
#pragma once

#include <optional>
#include <string>

#include "playlist/play_queue.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace harkwell {

struct RestoredPlayback {
  PlayQueue queue;              // current index set, or -1 when empty
  std::string locationToOpen;   // the current item; empty when nothing to open
  double positionSeconds = 0;   // where to seek once opened, when above 0 and the item has a length
};

// Writes State and Playlist (the empty state when RememberState is off) and
// saves the file. False when the file could not be written.
bool SavePlaybackState(IniFile& ini, const Settings& settings, const PlayQueue& queue, double positionSeconds);
// The queue to restore, or nothing when RememberState is off (then the queue
// must stay as it is). Opening the item and seeking are the caller's.
std::optional<RestoredPlayback> LoadPlaybackState(const IniFile& ini, const Settings& settings);

}  // namespace harkwell
