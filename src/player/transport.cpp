// The queue's transport, seeking and volume.
#include "player/transport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/chain/effect_chain.h"
#include "audio/output/output_stream.h"
#include "audio/tempo/tempo_processor.h"
#include "i18n/localize.h"
#include "media/message_format.h"
#include "media/tag_lookup.h"
#include "player/clock_text.h"
#include "player/now_playing.h"
#include "playlist/recent_files.h"
#include "player/seek_units.h"
#include "speech/speak.h"

namespace harkwell {
namespace {

constexpr double kRestartThresholdSeconds = 3.0;

// Stalled counts as playing: Play restarts a stalled item from its start, and PlayPause pauses it
// instead of starting it.
bool IsPlaying(audio::Activity activity) {
  return activity == audio::Activity::Playing || activity == audio::Activity::Stalled;
}

}  // namespace

Transport::Transport(Settings& settings, PlayQueue& queue, MediaSession& session, audio::EffectChain& chain,
                     TransportHooks hooks)
    : settings_(settings), queue_(queue), session_(session), chain_(chain), hooks_(std::move(hooks)) {}

// Pending open callbacks hold a weak pointer to alive_ and find it expired once this object's
// members are destroyed, so an answer arriving later returns without touching the transport.
Transport::~Transport() { *alive_ = false; }

void Transport::PlayEntry(int index, bool autoplay) {
  if (!ValidIndex(index)) return;
  // The newest request wins: an entry still opening (a network one) is
  // given up, its late answer dropped, and its caller told it did not open.
  if (busy_) AbandonOpening();
  busy_ = true;
  // The entry being left has its resume position stored before current moves, so the position is
  // filed under that entry's location.
  if (session_.HasOutput() && ValidIndex(queue_.current)) {
    StorePosition(queue_.entries[static_cast<std::size_t>(queue_.current)]);
  }
  TryEntry(index, autoplay, 1);
}

void Transport::PlayEntry(int index, bool autoplay, std::function<void(bool opened)> finished) {
  if (!ValidIndex(index)) {
    if (finished) finished(false);
    return;
  }
  // Abandoning before openFinished_ is replaced lets the older caller's callback hear false
  // instead of being overwritten; the inner PlayEntry then finds busy_ already false.
  if (busy_) AbandonOpening();
  openFinished_ = std::move(finished);
  PlayEntry(index, autoplay);
}

void Transport::AbandonOpening() {
  // Bumping the counter makes the pending open's callback see a request number that no longer
  // matches and return without effect; a seek kept for the abandoned entry goes with it.
  ++openRequest_;
  busy_ = false;
  pendingSeekSeconds_.reset();
  if (auto finished = std::exchange(openFinished_, nullptr)) finished(false);
}

void Transport::TryEntry(int index, bool autoplay, int attempt) {
  queue_.current = index;
  const std::string location = queue_.entries[static_cast<std::size_t>(index)];
  std::weak_ptr<bool> alive = alive_;
  const std::uint64_t request = openRequest_;
  session_.OpenFile(location, [this, alive, request, index, autoplay, attempt, location](bool opened) {
    if (alive.expired() || request != openRequest_) return;
    if (opened) return FinishEntry(location, autoplay);
    // A failing entry in a queue is skipped silently, a few at most.
    if (attempt < kMaximumOpenAttempts && queue_.entries.size() >= 2 && ValidIndex(index + 1)) {
      return TryEntry(index + 1, autoplay, attempt + 1);
    }
    busy_ = false;
    pendingSeekSeconds_.reset();
    Refresh();
    if (hooks_.entrySettled) hooks_.entrySettled(false);
    if (auto finished = std::exchange(openFinished_, nullptr)) finished(false);
  });
}

void Transport::FinishEntry(const std::string& location, bool autoplay) {
  AddRecentFile(settings_.recentFiles, location);
  VideoBackend* video = session_.ActiveVideo();
  // A seek asked for while opening lands now, through the video host when one is active and
  // otherwise on the audio session.
  if (pendingSeekSeconds_) {
    if (video != nullptr) video->SeekAbsolute(*pendingSeekSeconds_);
    else session_.SetPosition(*pendingSeekSeconds_);
  }
  pendingSeekSeconds_.reset();
  if (!autoplay && session_.Output() != nullptr) session_.Output()->Pause();
  if (!autoplay && video != nullptr) video->Pause();
  if (hooks_.followCurrent) hooks_.followCurrent();
  // A radio's current title is announced by the title message that opening
  // posts; saying it here too would say it twice.
  const bool titleFollows = IsUrl(location) && session_.Tags() != nullptr && !StreamTitle(*session_.Tags()).empty();
  if (settings_.speakTrackChange && session_.Tags() != nullptr && !titleFollows) {
    Speak(TrackAnnouncement(*session_.Tags(), location), true);
  }
  // busy_ clears before the hooks run so a hook may start another PlayEntry; openFinished_ is
  // taken by exchange, so a callback that installs a new one keeps it.
  busy_ = false;
  Refresh();
  if (hooks_.entrySettled) hooks_.entrySettled(true);
  if (auto finished = std::exchange(openFinished_, nullptr)) finished(true);
}

void Transport::Next(bool autoplay) {
  if (queue_.entries.empty() || busy_) return;
  // repeatMode 1 replays the current entry, 2 wraps from the last entry to the first, and any
  // other value stops at the end.
  if (settings_.repeatMode == 1 && ValidIndex(queue_.current)) return PlayEntry(queue_.current, autoplay);
  const int count = static_cast<int>(queue_.entries.size());
  // The draw repeats until it differs from the current entry, so shuffle never plays the same
  // entry twice in a row; with one entry the linear order below is used.
  if (settings_.shuffle && count >= 2) {
    std::uniform_int_distribution<int> pick(0, count - 1);
    int index = queue_.current;
    while (index == queue_.current) index = pick(random_);
    return PlayEntry(index, autoplay);
  }
  const int next = queue_.current + 1;
  if (next >= count) {
    if (settings_.repeatMode == 2) return PlayEntry(0, autoplay);
    return Stop();
  }
  PlayEntry(next, autoplay);
}

void Transport::Previous() {
  if (queue_.entries.empty() || busy_) return;
  // More than 3 seconds in, Previous rewinds the item; otherwise it goes one entry back, and at
  // the first entry it reopens that entry.
  if (session_.HasOutput() && CurrentPosition() > kRestartThresholdSeconds) {
    session_.SetPosition(0.0);
    return RefreshStatus();
  }
  PlayEntry(std::max(queue_.current - 1, 0), true);
}

void Transport::MoveTracks(int count) {
  if (queue_.entries.empty() || busy_) return;
  const int last = static_cast<int>(queue_.entries.size()) - 1;
  // From entry 2 of 5, +10 targets entry 4 and -10 targets entry 0; when the target is the current
  // entry nothing reopens.
  const int target = std::clamp(queue_.current + count, 0, last);
  if (target != queue_.current) PlayEntry(target, true);
}

void Transport::Play() {
  if (VideoBackend* video = session_.ActiveVideo()) {
    video->Play();
    return Refresh();
  }
  if (audio::OutputStream* output = session_.Output()) {
    // Play while playing starts the item again.
    if (IsPlaying(output->GetActivity())) session_.SetPosition(0.0);
    session_.Start();
    return Refresh();
  }
  OpenWithoutStream();
}

void Transport::OpenWithoutStream() {
  // Without a valid current entry the first one is played; otherwise the current entry is reopened
  // through the session alone, leaving busy_ and the request count as they are.
  if (!ValidIndex(queue_.current)) {
    if (!queue_.entries.empty()) PlayEntry(0, true);
    return;
  }
  if (busy_ || session_.Loading()) return;
  std::weak_ptr<bool> alive = alive_;
  session_.OpenFile(queue_.entries[static_cast<std::size_t>(queue_.current)], [this, alive](bool) {
    if (!alive.expired()) Refresh();
  });
}

void Transport::Pause() {
  if (VideoBackend* video = session_.ActiveVideo()) {
    video->Pause();
    return Refresh();
  }
  audio::OutputStream* output = session_.Output();
  if (output == nullptr) return;
  if (session_.Live()) {
    Speak(Localize("Cannot pause live stream"), true);
    return;
  }
  output->Pause();
  // With rewindOnPauseMs 2000 and a position of 10.5 s, the paused item moves back to 8.5 s; the
  // result is clamped to 0..length and skipped while opening or for a length of 0.
  if (settings_.rewindOnPauseMs > 0 && !busy_ && !session_.Loading()) {
    const double length = session_.LengthSeconds();
    if (length > 0) {
      const double back = CurrentPosition() - settings_.rewindOnPauseMs / 1000.0;
      session_.SetPosition(std::clamp(back, 0.0, length));
    }
  }
  Refresh();
}

void Transport::PlayPause() {
  if (VideoBackend* video = session_.ActiveVideo()) {
    video->TogglePause();
    return Refresh();
  }
  audio::OutputStream* output = session_.Output();
  if (output == nullptr) return OpenWithoutStream();
  if (IsPlaying(output->GetActivity())) {
    // A live stream cannot wait paused: it stops.
    if (session_.Live()) return Stop();
    return Pause();
  }
  session_.Start();
  Refresh();
}

void Transport::Stop() {
  if (session_.ActiveVideo() != nullptr) {
    // The video host goes and the window takes its audio size again.
    session_.Close();
  } else if (session_.Live()) {
    session_.CloseAndRelease();
  } else if (audio::OutputStream* output = session_.Output()) {
    output->Stop();
    session_.SetPosition(0.0);
  }
  Refresh();
}

void Transport::SeekBy(double seconds) {
  // Relative seeks are dropped while opening; only SeekTo keeps a pending target. Audio seeks
  // clamp to the length: at 95 s of 100 s, +10 lands on 100.
  if (busy_ || session_.Loading()) return;
  if (VideoBackend* video = session_.ActiveVideo()) {
    video->SeekRelative(seconds);
    return RefreshStatus();
  }
  if (!session_.HasOutput()) return;
  const double length = session_.LengthSeconds();
  if (length <= 0) return;
  session_.SetPosition(std::clamp(CurrentPosition() + seconds, 0.0, length));
  RefreshStatus();
}

void Transport::SeekTo(double seconds) {
  if (busy_ || session_.Loading()) {
    pendingSeekSeconds_ = seconds;
    return;
  }
  if (VideoBackend* video = session_.ActiveVideo()) {
    video->SeekAbsolute(seconds);
  } else if (session_.Processor() != nullptr) {
    session_.SetPosition(seconds);
  }
  RefreshStatus();
}

void Transport::SeekByUnit(int sign) {
  const int unit = settings_.currentSeek;
  if (unit == kChapterSeekUnit) {
    if (hooks_.hasChapters && hooks_.hasChapters() && hooks_.moveChapter) hooks_.moveChapter(sign);
    return;
  }
  // A track unit moves tracks in a queue of 2 or more entries; with fewer it seeks by the first
  // enabled time unit, and does nothing when no time unit is on.
  if (unit >= 0 && unit < kSeekUnitCount && SeekUnitAt(unit).kind == SeekUnitKind::Tracks) {
    if (queue_.entries.size() >= 2) return MoveTracks(sign * SeekUnitAt(unit).amount);
    const int timeUnit = FirstEnabledTimeUnit(settings_);
    if (timeUnit >= 0) SeekBy(sign * SeekUnitSeconds(timeUnit));
    return;
  }
  // Any other value, one outside 0..12 included, seeks by SeekUnitSeconds, which gives 5 outside
  // the table.
  SeekBy(sign * SeekUnitSeconds(unit));
}

void Transport::CycleSeekUnit(int direction) {
  const SeekUnitContext context{queue_.entries.size(), hooks_.hasChapters && hooks_.hasChapters()};
  Speak(harkwell::CycleSeekUnit(settings_, direction, context), true);
}

void Transport::SpeakSeekUnit() {
  const std::string name = SeekUnitName(settings_.currentSeek);
  if (!name.empty()) Speak(name, true);
}

void Transport::SetVolume(double value) {
  const double maximum = settings_.allowAmplify ? 4.0 : 1.0;
  // A non-finite value keeps the stored volume, still clamped, so a lowered limit takes effect;
  // 1.7 without allowAmplify becomes 1.0 and is spoken as 100%.
  settings_.volume = std::clamp(std::isfinite(value) ? value : settings_.volume, 0.0, maximum);
  chain_.SetVolume(static_cast<float>(settings_.volume));
  if (VideoBackend* video = session_.ActiveVideo()) video->SetVolume(settings_.volume);
  if (settings_.speakVolume) {
    Speak(FormatMessage(Localize("Volume %d%%"), {std::llround(settings_.volume * 100.0)}), true);
  }
  RefreshStatus();
}

void Transport::StepVolume(int direction) { SetVolume(settings_.volume + direction * settings_.volumeStep); }

void Transport::ToggleMute() {
  muted_ = !muted_;
  // After SetMuted(true) muted_ is already true, so a press lifts the silence and the chain mute
  // together; otherwise it clears any silence and toggles the audible mute.
  chain_.SetSilenced(false);
  chain_.SetMuted(muted_);
  if (VideoBackend* video = session_.ActiveVideo()) video->SetMute(muted_);
  Speak(Localize(muted_ ? "Muted" : "Unmuted"), true);
  RefreshStatus();
}

void Transport::SetMuted(bool muted) {
  muted_ = muted;
  // Muting sets only the silence; unmuting clears the silence and the chain mute alike.
  chain_.SetSilenced(muted);
  if (!muted) chain_.SetMuted(false);
  RefreshStatus();
}

// A video's times are spoken too: its position and length are known.
bool Transport::HasTimeline() const { return session_.Processor() != nullptr || session_.ActiveVideo() != nullptr; }

// The times interrupt, as nearly every announcement does: pressed one after
// another, each is heard at once instead of queueing behind the last.
void Transport::SpeakElapsed() {
  if (HasTimeline()) Speak(FormatClock(CurrentPosition()), true);
}

void Transport::SpeakRemaining() {
  if (HasTimeline()) Speak(FormatClock(std::max(session_.LengthSeconds() - CurrentPosition(), 0.0)), true);
}

void Transport::SpeakTotal() {
  if (HasTimeline()) Speak(FormatClock(session_.LengthSeconds()), true);
}

std::string Transport::JumpToTimeText() const { return FormatClock(CurrentPosition()); }

void Transport::JumpToTime(std::string_view typed) {
  const double seconds = ParseJumpTime(typed);
  if (seconds >= 0) SeekTo(seconds);
}

void Transport::StorePosition(const std::string& location) {
  // Nothing is stored when remembering is off, with no processor or hook, or for an item shorter
  // than rememberPosMinutes: with 5, a 4-minute item is skipped and a 20-minute one stored.
  if (settings_.rememberPosMinutes <= 0 || session_.Processor() == nullptr || !hooks_.storePosition) return;
  const double length = session_.LengthSeconds();
  if (length < settings_.rememberPosMinutes * 60.0) return;
  hooks_.storePosition(location, CurrentPosition(), length);
}

double Transport::CurrentPosition() const { return session_.PositionSeconds(); }

void Transport::Refresh() {
  if (hooks_.refreshTitle) hooks_.refreshTitle();
  RefreshStatus();
}

void Transport::RefreshStatus() {
  if (hooks_.refreshStatus) hooks_.refreshStatus();
}

}  // namespace harkwell
