// What other subsystems may ask of the player: play these locations, where
// are we, what plays, stop, mute, record. The radio, podcasts, YouTube, the
// scheduler, the tray and the media keys use this and never the player's own
// classes, so they work before the decoding stack has been loaded (a call
// that needs it waits for the load) and build without it.
#pragma once

#include <cstdint>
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
  // Grows by one every time an item is opened; 0 before the first. Two
  // answers with the same number speak of the same opened item.
  std::uint64_t openSerial = 0;
};

// A chapter that comes from outside the media file (a podcast's chapters file).
struct ChapterMark {
  double startSeconds = 0.0;
  std::string title;  // UTF-8, may be empty
};

// What a listener of the player is told: something it shows may have
// changed (status, item, titles, volume, rate), or the position jumped.
enum class PlayerChange { kState, kSeeked };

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
  // Chapters for `location`, used in place of the file's own whenever that
  // location plays: at once when it is the entry open now, else from its
  // next open. Chapters given for another location are forgotten.
  virtual void SetChaptersFor(std::string location, std::vector<ChapterMark> chapters) = 0;

  // The volume (1 = 100 %) and the playback rate (1 = normal) as the keys set
  // them: clamped, stored in the settings record, applied and announced.
  virtual void SetVolume(double factor) = 0;
  virtual void SetRate(double factor) = 0;
  // `listener` is called on the UI thread after each of the player's
  // actions and with every status refresh (a few times a second) with
  // kState, and after a seek or chapter jump with kSeeked. Listeners compare
  // what they show and keep only real changes.
  virtual void AddChangeListener(std::function<void(PlayerChange)> listener) = 0;
};

}  // namespace harkwell
