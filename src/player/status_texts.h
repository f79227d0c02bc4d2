// The three texts of the status bar (time, volume, state) and the window
// title, built from a snapshot of the player so they can be checked alone.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "audio/output/stream_core.h"

namespace harkwell {

struct StatusFacts {
  bool open = false;                 // an output stream exists
  audio::Activity activity = audio::Activity::Stopped;
  std::optional<double> positionSeconds;  // with a length above 0 only
  double lengthSeconds = 0.0;
  int bitrateKbps = 0;               // CurrentBitrate
  bool variableBitrate = false;
  bool recording = false;
  bool videoShown = false;           // the video host is in use
  double volume = 1.0;
};

// [0] "1:05 / 3:20", [1] "Vol: 80%", [2] "Playing | 128 kbps | REC" (or
// "Playing | Video" while the video host is in use).
std::array<std::string, 3> BuildStatusTexts(const StatusFacts& facts);

struct TitleFacts {
  bool showTitleInWindow = true;
  std::optional<std::string> currentEntry;  // nothing for an invalid index
  std::string nowPlaying;                   // empty when no title is known
};

// "Harkwell", or "Harkwell - " and the now-playing text or the file name.
std::string BuildWindowTitle(const TitleFacts& facts);

}  // namespace harkwell
