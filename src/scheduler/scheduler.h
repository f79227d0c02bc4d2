// The scheduler at run time: the minute check that starts due events
// (playing, recording or both, from a file or a station), their rescheduling,
// and the timed end of an event that has a duration. UI thread only; the
// events live in the library database.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "db/library_database.h"

namespace harkwell {

class PlayerControl;
class SchedulerClock;
class UiPort;

enum class ScheduledAction { kPlayback = 0, kRecording = 1, kBoth = 2 };
enum class StopAction { kBoth = 0, kPlaybackOnly = 1, kRecordingOnly = 2 };

struct SchedulerOptions {
  // Set: a check every this many milliseconds instead of at each minute
  // boundary (tests; see check_timing.h).
  std::optional<int> checkPeriodMs;
  // Defaults to the program's Speak.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

class Scheduler {
 public:
  Scheduler(UiPort& port, PlayerControl& player, SchedulerClock& clock, SchedulerOptions options = {});

  // Arms the check timer (402) for the next minute boundary.
  void Start();
  // Kills both timers; a pending end is forgotten with them.
  void Stop();
  // Timer 402: the check, then the timer armed again for the next boundary.
  void OnCheckTimer();
  // Timer 403: the end of the running timed event.
  void OnStopTimer();
  // The machine woke from a sleep: events that came due meanwhile start
  // now, and a timed event whose time ran out while asleep ends.
  void OnResume();

  // Starts every due event, earliest first, and reschedules each.
  void CheckScheduledEvents();
  // Ends the last fired event that had a duration, by its stop action.
  void EndScheduledEvent();

  // The stop action waiting for the end of a timed event; none without one.
  std::optional<int> PendingStopAction() const { return pendingStopAction_; }
  bool MutedByScheduler() const { return mutedByScheduler_; }

 private:
  void Fire(const ScheduledEventRow& event, std::int64_t nowSeconds);
  void StartSource(const ScheduledEventRow& event);
  void Reschedule(const ScheduledEventRow& event, std::int64_t nowSeconds);
  void ArmCheckTimer();
  void ArmStopTimer();
  void EndWhenTimeIsUp();
  void NoteWallClockJump();
  void Announce(std::string_view text) const;

  UiPort& port_;
  PlayerControl& player_;
  SchedulerClock& clock_;
  SchedulerOptions options_;
  std::optional<int> pendingStopAction_;
  // On the elapsed clock: when the pending stop action is due.
  std::optional<std::int64_t> stopDeadlineMs_;
  bool mutedByScheduler_ = false;
  // Wall minus elapsed time at the last check: a change means the wall
  // clock was set (the log says so).
  std::optional<std::int64_t> wallOffsetMs_;
  // Events (id, time) that fired while the database refused to note it:
  // without this they would start again at every check.
  std::set<std::pair<int, std::int64_t>> firedUnnoted_;
};

}  // namespace harkwell
