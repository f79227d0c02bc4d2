// Playing the queue: making an entry current and opening it (skipping entries
// that fail), next and previous by shuffle and repeat, play, pause, stop,
// seeking by the chosen seek unit or to a typed time, volume and mute, and
// the spoken time reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/ui_port.h"
#include "player/media_session.h"
#include "playlist/play_queue.h"
#include "settings/settings.h"

namespace harkwell::audio {
class EffectChain;
}

namespace harkwell {

// What the transport asks of its neighbours; every hook may be empty.
struct TransportHooks {
  // The resume position of the entry being left (its storage decides).
  std::function<void(const std::string& location, double positionSeconds, double lengthSeconds)> storePosition;
  // The queue's current entry changed (the playlist manager follows it).
  std::function<void()> followCurrent;
  // PlayEntry has finished: the entry opened, or every attempt failed. A
  // network entry finishes some time after PlayEntry returned.
  std::function<void(bool opened)> entrySettled;
  std::function<bool()> hasChapters;
  // +1 next chapter, -1 previous chapter.
  std::function<void(int direction)> moveChapter;
  std::function<void()> refreshStatus;
  std::function<void()> refreshTitle;
};

class Transport {
 public:
  static constexpr int kMaximumOpenAttempts = 10;

  Transport(Settings& settings, PlayQueue& queue, MediaSession& session, audio::EffectChain& chain,
            TransportHooks hooks);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // The only way an entry becomes current. A network entry finishes later,
  // on the UI thread; Busy() holds until then.
  void PlayEntry(int index, bool autoplay);
  // An entry still opening is given up for the new one (newest wins).
  // The same, then `finished` once with whether the entry opened (false for
  // an entry given up for a newer request).
  void PlayEntry(int index, bool autoplay, std::function<void(bool opened)> finished);
  void Next(bool autoplay);
  void Previous();
  void MoveTracks(int count);

  void Play();
  void Pause();
  void PlayPause();
  void Stop();

  void SeekBy(double seconds);
  // While an entry is still opening (a network one), the position is kept
  // and taken once it has opened: a bookmark's jump lands where it should.
  void SeekTo(double seconds);
  void SeekBackward() { SeekByUnit(-1); }
  void SeekForward() { SeekByUnit(+1); }
  void CycleSeekUnit(int direction);
  void SpeakSeekUnit();

  // Clamped to 0..1, or 0..4 with AllowAmplify; stored, applied and spoken.
  void SetVolume(double value);
  void StepVolume(int direction);
  void ToggleMute();
  // Mute without a word, and without muting what a recording receives: the
  // scheduler records a station that is not heard. Unmuting lifts a mute of
  // either kind; the U key's mute lifts this one too.
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }

  void SpeakElapsed();
  void SpeakRemaining();
  void SpeakTotal();

  // The Jump to Time dialog's starting text: the position as a clock time.
  std::string JumpToTimeText() const;
  // What the user typed; text that does not parse changes nothing.
  void JumpToTime(std::string_view typed);

  // Stores the resume position of `location` when its length calls for one.
  void StorePosition(const std::string& location);
  // Seconds heard of what plays; 0 without a stream.
  double CurrentPosition() const;
  bool Busy() const { return busy_; }

 private:
  void TryEntry(int index, bool autoplay, int attempt);
  void AbandonOpening();
  void FinishEntry(const std::string& location, bool autoplay);
  void OpenWithoutStream();
  void SeekByUnit(int sign);
  bool HasTimeline() const;
  void Refresh();
  void RefreshStatus();
  bool ValidIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < queue_.entries.size(); }

  Settings& settings_;
  PlayQueue& queue_;
  MediaSession& session_;
  audio::EffectChain& chain_;
  TransportHooks hooks_;
  bool busy_ = false;
  // Counts PlayEntry requests: an open's answer for an older one is stale.
  std::uint64_t openRequest_ = 0;
  bool muted_ = false;
  std::function<void(bool)> openFinished_;
  std::optional<double> pendingSeekSeconds_;
  std::mt19937 random_{std::random_device{}()};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace harkwell
