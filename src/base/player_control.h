// What other subsystems may ask of the player: play these locations, where
// are we, what plays, stop, mute, record. The radio, podcasts, YouTube, the
// scheduler, the tray and the media keys use this and never the player's own
// classes, so they work before the decoding stack has been loaded (a call
// that needs it waits for the load) and build without it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace harkwell {

enum class PlaybackStatus { kStopped, kPlaying, kPaused };

struct NowPlayingInfo {
  std::string location;  // the queue entry: a path or an http(s) URL; empty when none
  std::string title;     // the tag title, the stream title of a station, or the file name
  std::string artist;
  std::string album;
  std::string stationName;  // the name a station sends with its stream (icy-name); empty otherwise
  double lengthSeconds = 0.0;  // 0 for a live stream
  bool live = false;
};

class PlayerControl {
 public:
  virtual ~PlayerControl() = default;

  // Replaces the play queue with `locations` and plays from `start`, like
  // every operation that replaces the queue.
  virtual void ReplaceQueue(std::vector<std::string> locations, int start) = 0;
  // Replaces the play queue with the one `location` and plays it, then calls
  // `finished` once, on the UI thread, with whether it opened (at once for a
  // file; when the open ends for a URL).
  virtual void PlayAndReport(std::string location, std::function<void(bool opened)> finished) = 0;
  // Makes queue entry `index` current (and plays it when `autoplay`).
  virtual void PlayEntry(int index, bool autoplay) = 0;
  virtual void SeekTo(double seconds) = 0;
  // Seconds heard of what plays; 0 without a stream.
  virtual double PositionSeconds() = 0;
  virtual PlaybackStatus Status() = 0;
  // Whether what plays now has chapters.
  virtual bool HasChapters() = 0;
  virtual NowPlayingInfo NowPlaying() = 0;
  // Stops what plays, as the Stop key does: a station is closed, a file goes
  // back to its start.
  virtual void Stop() = 0;
  // Mutes or unmutes what plays, and what opens later, without announcing it.
  virtual void SetMuted(bool muted) = 0;
  virtual bool Muted() = 0;
  // Records what plays into a file, as the R key does when nothing records;
  // nothing while a recording runs. An entry still opening (a station) is
  // recorded once it has opened.
  virtual void StartRecording() = 0;
  // Stops and announces a recording; nothing when none runs.
  virtual void StopRecording() = 0;
  virtual bool IsRecording() = 0;
};

}  // namespace harkwell
