// The minute check, the rescheduling of fired events and their timed end.
#include "scheduler/scheduler.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/command_ids.h"
#include "base/player_control.h"
#include "base/ui_port.h"
#include "i18n/localize.h"
#include "scheduler/check_timing.h"
#include "scheduler/next_occurrence.h"
#include "scheduler/scheduler_clock.h"
#include "speech/speak.h"
#include "support/log.h"

namespace harkwell {
namespace {

// This is the source_type of a radio station. For it, IsPlayableSource also demands an http or
// https address; other types need only a non-empty path.
constexpr int kSourceRadio = 1;
constexpr std::int64_t kMinuteMs = 60'000;
// A stop timer firing this close to its deadline ends the event; further
// off, the timer could not wait the whole duration and is armed again.
constexpr std::int64_t kStopToleranceMs = 1'000;
// Wall clock changes smaller than this are timer jitter, not a jump.
constexpr std::int64_t kWallJumpToleranceMs = 2'000;

// Rounds toward minus infinity, so an instant before the epoch is never rounded up: -1500 ms gives
// -(2499 / 1000) = -2 s, and 1500 ms gives 1 s.
std::int64_t SecondsOf(std::int64_t milliseconds) {
  return milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// A station's address reaches the decoder only when it is a web address: the
// favourite it was copied from came from outside.
bool IsPlayableSource(const ScheduledEventRow& event) {
  if (event.source_path.empty()) return false;
  if (event.source_type != kSourceRadio) return true;
  return StartsWithIgnoringCase(event.source_path, "http://") ||
         StartsWithIgnoringCase(event.source_path, "https://");
}

}  // namespace

Scheduler::Scheduler(UiPort& port, PlayerControl& player, SchedulerClock& clock, SchedulerOptions options)
    : port_(port), player_(player), clock_(clock), options_(std::move(options)) {}

// The baseline offset between the wall clock and the elapsed clock is what NoteWallClockJump
// compares each later check against.
void Scheduler::Start() {
  wallOffsetMs_ = clock_.WallMs() - clock_.ElapsedMs();
  ArmCheckTimer();
}

// Both timers stop and any pending timed end is forgotten, so an event still playing is not ended
// later.
void Scheduler::Stop() {
  port_.StopTimer(timer::kScheduler);
  port_.StopTimer(timer::kScheduleEnd);
  pendingStopAction_.reset();
  stopDeadlineMs_.reset();
}

// The timer is armed again only after the check, so the next delay is measured from the wall time
// after the work is done.
void Scheduler::OnCheckTimer() {
  NoteWallClockJump();
  CheckScheduledEvents();
  ArmCheckTimer();
}

// A timer may be late after sleep, so the same check runs at once.
void Scheduler::OnResume() {
  LogLine("scheduler", "the machine woke up: checking the scheduled events");
  OnCheckTimer();
}

void Scheduler::OnStopTimer() {
  port_.StopTimer(timer::kScheduleEnd);
  // The deadline is kept on the elapsed clock. A timer that fires more than 1 s early waits again
  // for the remainder; for example, a duration longer than INT_MAX ms (about 24.8 days) takes more
  // than one timer.
  if (stopDeadlineMs_ && clock_.ElapsedMs() + kStopToleranceMs < *stopDeadlineMs_) {
    ArmStopTimer();
    return;
  }
  EndScheduledEvent();
}

void Scheduler::CheckScheduledEvents() {
  // A finished event ends before any new one fires. Fire overwrites the pending stop, so ending
  // afterwards would end the new event instead.
  EndWhenTimeIsUp();
  const std::int64_t nowSeconds = SecondsOf(clock_.WallMs());
  for (const ScheduledEventRow& event : ListDueScheduledEvents(nowSeconds)) {
    // An occurrence whose last run could not be stored is not fired again while its scheduled time
    // stays the same; a new scheduled time gives a new key.
    if (firedUnnoted_.count({event.id, event.scheduled_time}) == 0) Fire(event, nowSeconds);
  }
}

void Scheduler::Fire(const ScheduledEventRow& event, std::int64_t nowSeconds) {
  if (!SetScheduledEventLastRun(event.id, nowSeconds)) {
    LogFormat("scheduler", "event %d: its run could not be stored", event.id);
    firedUnnoted_.insert({event.id, event.scheduled_time});
  }
  const bool knownAction = event.action >= static_cast<int>(ScheduledAction::kPlayback) &&
                           event.action <= static_cast<int>(ScheduledAction::kBoth);
  if (knownAction && IsPlayableSource(event)) {
    StartSource(event);
    // A duration of 0 means no timed end. For example, 90 minutes gives a deadline 5,400,000 ms
    // ahead on the elapsed clock, which wall clock changes do not move.
    if (event.duration > 0) {
      // A newer event replaces any earlier pending stop.
      pendingStopAction_ = event.stop_action;
      stopDeadlineMs_ = clock_.ElapsedMs() + static_cast<std::int64_t>(event.duration) * kMinuteMs;
      ArmStopTimer();
    }
  } else if (knownAction) {
    LogFormat("scheduler", "event %d: the source is not a file or a web address; nothing started", event.id);
  }
  Announce(Localize("Scheduled event:") + " " + event.name);
  // Every fired event is moved on or disabled, so it is not due again at the next check.
  Reschedule(event, nowSeconds);
}

void Scheduler::StartSource(const ScheduledEventRow& event) {
  // The cast is made only after Fire has checked the range.
  const auto action = static_cast<ScheduledAction>(event.action);
  if (action == ScheduledAction::kRecording) {
    // The new stream opens silent and stays so while it is recorded.
    if (!player_.Muted()) {
      player_.SetMuted(true);
      mutedByScheduler_ = true;
    }
  } else if (mutedByScheduler_) {
    // An event meant to be heard is heard, even while an earlier
    // "recording only" event keeps the sound down.
    player_.SetMuted(false);
    mutedByScheduler_ = false;
  }
  player_.ReplaceQueue({event.source_path}, 0);
  // Recording and both start a recording unless one is already running.
  if (action != ScheduledAction::kPlayback && !player_.IsRecording()) player_.StartRecording();
}

void Scheduler::Reschedule(const ScheduledEventRow& event, std::int64_t nowSeconds) {
  // A one-off event is disabled rather than moved.
  if (event.repeat_type == static_cast<int>(RepeatType::kOnce)) {
    SetScheduledEventEnabled(event.id, false);
    return;
  }
  // Passing `now` skips every occurrence missed while the scheduler was not checking.
  SetScheduledEventTime(event.id, NextOccurrenceAfter(event.scheduled_time, event.repeat_type, event.clock_minute,
                                                      nowSeconds));
}

void Scheduler::EndScheduledEvent() {
  // The unmute comes first and does not depend on the stop action, so a recording-only mute never
  // outlives its event.
  if (mutedByScheduler_) {
    player_.SetMuted(false);
    mutedByScheduler_ = false;
  }
  // The state is copied and cleared before acting. A second call, or a call after Stop, only
  // unmutes.
  const std::optional<int> action = pendingStopAction_;
  pendingStopAction_.reset();
  stopDeadlineMs_.reset();
  if (!action) return;
  // Stop action values outside these three do nothing beyond the unmute.
  switch (static_cast<StopAction>(*action)) {
    case StopAction::kBoth:
      player_.Stop();
      if (player_.IsRecording()) player_.StopRecording();
      Announce(Localize("Scheduled event ended"));
      break;
    case StopAction::kPlaybackOnly:
      player_.Stop();
      Announce(Localize("Scheduled playback ended"));
      break;
    case StopAction::kRecordingOnly:
      if (player_.IsRecording()) {
        player_.StopRecording();
        Announce(Localize("Scheduled recording ended"));
      }
      break;
  }
}

// Ends an event whose deadline has passed while its stop timer has not fired, for example on wake,
// when OnResume runs the check.
void Scheduler::EndWhenTimeIsUp() {
  if (!stopDeadlineMs_ || clock_.ElapsedMs() < *stopDeadlineMs_) return;
  port_.StopTimer(timer::kScheduleEnd);
  EndScheduledEvent();
}

void Scheduler::ArmCheckTimer() {
  port_.StartTimer(timer::kScheduler, MsUntilNextCheck(clock_.WallMs(), options_.checkPeriodMs), true);
}

void Scheduler::ArmStopTimer() {
  if (!stopDeadlineMs_) return;
  // The delay is kept between 1 and INT_MAX ms: a deadline already past gives 1 ms, and the result
  // always fits the timer's int.
  const std::int64_t remaining = std::clamp<std::int64_t>(*stopDeadlineMs_ - clock_.ElapsedMs(), 1, INT_MAX);
  port_.StartTimer(timer::kScheduleEnd, static_cast<int>(remaining), true);
}

void Scheduler::NoteWallClockJump() {
  const std::int64_t offset = clock_.WallMs() - clock_.ElapsedMs();
  // A move is only logged. Due events are found by wall time, so the next check already uses the
  // new time.
  if (wallOffsetMs_ && std::llabs(offset - *wallOffsetMs_) > kWallJumpToleranceMs) {
    LogFormat("scheduler", "the wall clock moved by %lld s; checking against the new time",
              static_cast<long long>((offset - *wallOffsetMs_) / 1000));
  }
  // The offset is updated at every check, so a jump is reported once.
  wallOffsetMs_ = offset;
}

void Scheduler::Announce(std::string_view text) const {
  // A speak function given in the options takes the place of Speak.
  if (options_.speak) {
    options_.speak(text, true);
  } else {
    Speak(text, true);
  }
}

}  // namespace harkwell
