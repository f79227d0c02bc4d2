// What the MPRIS service publishes about the player, as plain values: the
// snapshot taken after each change of the player and the list of
// properties that differ from the last one sent, so PropertiesChanged
// carries real changes only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/player_control.h"

namespace harkwell {

inline constexpr const char* kMprisNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

struct MprisTrack {
  std::string trackId;  // an object path, the same for as long as the item stays open
  std::string url;      // file:// or http(s)://
  std::string title;
  std::string artist;
  std::string album;
  std::optional<std::int64_t> lengthMicroseconds;  // left out for live streams

  friend bool operator==(const MprisTrack&, const MprisTrack&) = default;
};

struct MprisSnapshot {
  std::string playbackStatus = "Stopped";  // "Playing", "Paused" or "Stopped"
  std::optional<MprisTrack> track;         // nothing when no item is open
  bool canSeek = false;
  bool canGoNext = false;
  bool canGoPrevious = false;
  double volume = 1.0;
  double rate = 1.0;
  bool shuffle = false;
  std::string loopStatus = "None";  // "None", "Track" or "Playlist"

  friend bool operator==(const MprisSnapshot&, const MprisSnapshot&) = default;
};

// What the settings record and the queue add to the player's answers.
struct MprisContext {
  double volume = 1.0;
  double rate = 1.0;
  bool shuffle = false;
  int repeatMode = 0;  // 0 off, 1 track, 2 all
  std::size_t queueLength = 0;
};

std::string_view PlaybackStatusText(PlaybackStatus status);
std::string_view LoopStatusText(int repeatMode);
// The repeat mode a LoopStatus value asks for; nothing for unknown values.
std::optional<int> RepeatModeForLoopStatus(std::string_view loopStatus);

// "/org/harkwell/track/<serial>" while an item is open.
std::string MprisTrackId(std::uint64_t openSerial);
// A queue location as a URL: a path becomes a file:// URL, percent-escaped.
std::string LocationUrl(const std::string& location);
// The location an OpenUri call names: a local path for a file:// URL, the
// URL itself for http and https; nothing for other schemes and malformed URLs.
std::optional<std::string> LocationForUri(std::string_view uri);

MprisSnapshot TakeMprisSnapshot(const NowPlayingInfo& playing, PlaybackStatus status, const MprisContext& context);

// The Player properties whose published values differ between two snapshots.
std::vector<std::string_view> ChangedPlayerProperties(const MprisSnapshot& before, const MprisSnapshot& after);

}  // namespace harkwell
