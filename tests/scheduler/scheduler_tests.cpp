// The minute check and the timed end against a settable clock, a recording
// player and port, and a real database file: when events fire, what they
// ask of the player, what is spoken, how they are rescheduled, and how the
// timers follow the wall clock and a sleep of the machine.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "base/command_ids.h"
#include "db/db_test_support.h"
#include "scheduler/scheduler.h"
#include "scheduler_test_support.h"
#include "support_fakes/fake_ui_port.h"

namespace harkwell::testing {
namespace {

using Spoken = std::vector<std::pair<std::string, bool>>;
// One minute in milliseconds. Checks run on minute boundaries and durations are given in minutes.
constexpr std::int64_t kMinuteMs = 60'000;

// rfind at position 0 is a prefix test, so sources beginning with "http" get source_type 1 and all
// others 0. The action values seen below are: 0 plays, 1 records muted, 2 plays and records.
ScheduledEventFields Event(const char* name, std::int64_t time, int action = 0, const char* source = "/music/news.mp3") {
  ScheduledEventFields event;
  event.name = name;
  event.action = action;
  event.source_path = source;
  event.source_type = std::string(source).rfind("http", 0) == 0 ? 1 : 0;
  event.scheduled_time = time;
  return event;
}

// Reports a failure and returns a default row when the id is missing, so a later field check fails
// instead of crashing.
ScheduledEventRow Stored(int id) {
  for (const ScheduledEventRow& row : ListScheduledEvents()) {
    if (row.id == id) return row;
  }
  ADD_FAILURE() << "no event " << id;
  return {};
}

class SchedulerTest : public OpenDatabaseTest {
 protected:
  SchedulerTest() : zone_("Europe/Paris") {}

  // The wall clock starts 30 s before 07:00 local. The elapsed clock keeps the FakeClock default.
  void SetUp() override {
    OpenDatabaseTest::SetUp();
    clock_.SetWall(At("2025-03-14 06:59:30 +0100"));
  }

  // periodMs overrides the check period. Several schedulers made in one test share port_, player_
  // and clock_, so timers and player state carry over between them.
  std::unique_ptr<Scheduler> Make(std::optional<int> periodMs = std::nullopt) {
    return std::make_unique<Scheduler>(port_, player_, clock_, SchedulerOptions{periodMs, [this](std::string_view text, bool interrupt) {
                                         spoken_.emplace_back(text, interrupt);
                                       }});
  }
  int Add(ScheduledEventFields event) {
    const int id = AddScheduledEvent(event);
    EXPECT_GT(id, 0);
    return id;
  }
  // Drains the announcements and requires each one to have asked to interrupt.
  std::vector<std::string> SpokenTexts() {
    std::vector<std::string> texts;
    for (const auto& [text, interrupt] : std::exchange(spoken_, {})) {
      EXPECT_TRUE(interrupt) << text;
      texts.push_back(text);
    }
    return texts;
  }

  TimeZone zone_;
  FakeClock clock_;
  FakePlayer player_;
  FakeUiPort port_;
  Spoken spoken_;
};

TEST_F(SchedulerTest, AnEventFiresAtTheFirstCheckFromItsMinuteOnNeverBefore) {
  const std::int64_t seven = At("2025-03-14 07:00 +0100");
  const int id = Add(Event("News", seven));
  auto scheduler = Make();

  // One second before the event's minute, the check does nothing.
  clock_.SetWall(seven - 1);
  scheduler->CheckScheduledEvents();
  EXPECT_TRUE(player_.TakeCalls().empty());

  // 20 ms into the minute, the event fires. last_run comes out as seven, the check's wall time in
  // whole seconds.
  clock_.wallMs = seven * 1000 + 20;
  scheduler->CheckScheduledEvents();
  EXPECT_EQ(player_.TakeCalls(), std::vector<std::string>{"play /music/news.mp3"});
  EXPECT_EQ(SpokenTexts(), std::vector<std::string>{"Scheduled event: News"});
  const ScheduledEventRow fired = Stored(id);
  EXPECT_EQ(fired.last_run, seven);
  EXPECT_FALSE(fired.enabled);  // Once
  EXPECT_EQ(fired.list_text, "[Off] News - Play @ 2025-03-14 07:00 (Once)");
  EXPECT_FALSE(port_.TimerRunning(timer::kScheduleEnd));

  // Enabled again, it stays quiet: it has run for that time.
  ASSERT_TRUE(SetScheduledEventEnabled(id, true));
  clock_.Advance(kMinuteMs);
  scheduler->CheckScheduledEvents();
  EXPECT_TRUE(player_.TakeCalls().empty());

  // Moved to a later time, it fires again.
  auto later = Event("News", seven + 3600);
  later.enabled = true;
  ASSERT_TRUE(UpdateScheduledEvent(id, later));
  clock_.SetWall(seven + 3600);
  scheduler->CheckScheduledEvents();
  EXPECT_EQ(player_.TakeCalls(), std::vector<std::string>{"play /music/news.mp3"});
}

TEST_F(SchedulerTest, TwoEventsInOneMinuteAreBothAnnouncedAndTheLaterOnePlays) {
  const std::int64_t seven = At("2025-03-14 07:00 +0100");
  Add(Event("Second", seven + 30, 0, "/music/b.mp3"));
  Add(Event("First", seven, 0, "/music/a.mp3"));
  auto scheduler = Make();
  clock_.SetWall(seven + 40);
  // Both events are due in one check and run in time order, so b.mp3 replaces a.mp3's queue last.
  // Both are announced.
  scheduler->CheckScheduledEvents();
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"play /music/a.mp3", "play /music/b.mp3"}));
  EXPECT_EQ(SpokenTexts(), (std::vector<std::string>{"Scheduled event: First", "Scheduled event: Second"}));
}

TEST_F(SchedulerTest, RecordingOnlyPlaysMutedAndStopsTheRecordingAfterItsDuration) {
  const std::int64_t seven = At("2025-03-14 07:00 +0100");
  // Action 1 mutes first, then plays muted, then records. Repeat type 3 moves Friday 14 March on
  // to Monday 17 March. The 30-minute duration arms a one-shot end timer of 1,800,000 ms.
  auto event = Event("Seven o'clock news", seven, 1, "http://127.0.0.1:8000/news");
  event.repeat_type = 3;  // weekdays: Friday moves to Monday
  event.duration = 30;
  event.stop_action = 2;
  const int id = Add(event);
  auto scheduler = Make();
  clock_.SetWall(seven);
  scheduler->CheckScheduledEvents();
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"mute", "play http://127.0.0.1:8000/news muted", "record"}));
  EXPECT_EQ(SpokenTexts(), std::vector<std::string>{"Scheduled event: Seven o'clock news"});
  ASSERT_TRUE(port_.TimerRunning(timer::kScheduleEnd));
  EXPECT_EQ(port_.timers[timer::kScheduleEnd].periodMs, 30 * kMinuteMs);
  EXPECT_TRUE(port_.timers[timer::kScheduleEnd].oneShot);
  EXPECT_EQ(Local(Stored(id).scheduled_time), "2025-03-17 07:00 +0100");
  EXPECT_TRUE(Stored(id).enabled);

  clock_.Advance(30 * kMinuteMs);
  // Stop action 2 ends only the recording. The mute the scheduler set is lifted first, so playback
  // is heard again.
  scheduler->OnStopTimer();
  EXPECT_FALSE(port_.TimerRunning(timer::kScheduleEnd));
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"unmute", "stop recording"}));
  EXPECT_TRUE(player_.playing);  // playback continues, heard again
  EXPECT_EQ(SpokenTexts(), std::vector<std::string>{"Scheduled recording ended"});
}

TEST_F(SchedulerTest, StopActionsEndWhatTheySay) {
  const struct {
    int stopAction;
    bool userStoppedRecording;
    std::vector<std::string> calls;
    std::vector<std::string> spoken;
  } cases[] = {
      {0, false, {"stop", "stop recording"}, {"Scheduled event ended"}},
      {0, true, {"stop"}, {"Scheduled event ended"}},
      {1, false, {"stop"}, {"Scheduled playback ended"}},
      {2, false, {"stop recording"}, {"Scheduled recording ended"}},
      {2, true, {}, {}},
      {7, false, {}, {}},  // a damaged row: nothing
  };
  std::int64_t time = At("2025-03-14 07:00 +0100");
  // Stop action 0 stops both, 1 only playback and 2 only the recording. A recording the user
  // already stopped is not stopped again, and with action 2 that leaves nothing to do or say. An
  // unknown action does nothing. Each case clears the pending stop.
  for (const auto& c : cases) {
    // The fake player is shared across cases, so its recording flag is reset.
    player_.recording = false;
    auto event = Event("Both", time, 2);
    event.duration = 5;
    event.stop_action = c.stopAction;
    Add(event);
    auto scheduler = Make();
    clock_.SetWall(time);
    scheduler->CheckScheduledEvents();
    EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"play /music/news.mp3", "record"}));
    SpokenTexts();
    if (c.userStoppedRecording) player_.recording = false;
    clock_.Advance(5 * kMinuteMs);
    scheduler->OnStopTimer();
    EXPECT_EQ(player_.TakeCalls(), c.calls) << c.stopAction;
    EXPECT_EQ(SpokenTexts(), c.spoken) << c.stopAction;
    EXPECT_FALSE(scheduler->PendingStopAction());
    // Each case adds its event an hour later and moves the clock there. Earlier rows have already
    // run as Once events and are disabled, so they stay quiet.
    time += 3600;
  }
}

TEST_F(SchedulerTest, ADurationOfZeroLeavesAnEarlierStopRunning) {
  const std::int64_t seven = At("2025-03-14 07:00 +0100");
  auto first = Event("First", seven, 0, "/music/a.mp3");
  first.duration = 10;
  first.stop_action = 1;
  Add(first);
  // This event has duration 0. It fires two minutes later but neither replaces nor re-arms the
  // first event's pending stop.
  Add(Event("Second", seven + 120, 0, "/music/b.mp3"));
  auto scheduler = Make();
  clock_.SetWall(seven);
  scheduler->CheckScheduledEvents();
  clock_.Advance(2 * kMinuteMs);
  scheduler->CheckScheduledEvents();
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"play /music/a.mp3", "play /music/b.mp3"}));
  EXPECT_EQ(scheduler->PendingStopAction(), 1);
  ASSERT_TRUE(port_.TimerRunning(timer::kScheduleEnd));
  EXPECT_EQ(port_.timers[timer::kScheduleEnd].periodMs, 10 * kMinuteMs);  // not re-armed by the second
  clock_.Advance(8 * kMinuteMs);
  // The first event's stop runs ten minutes after it fired (2 + 8).
  scheduler->OnStopTimer();
  EXPECT_EQ(player_.TakeCalls(), std::vector<std::string>{"stop"});
}

TEST_F(SchedulerTest, AnEventMissedForTwoDaysFiresOnceAndMovesToItsNextTime) {
  auto event = Event("Morning", At("2025-03-12 07:00 +0100"));
  event.repeat_type = 1;
  const int id = Add(event);
  auto scheduler = Make();
  // The event is two days late. It fires once, the second check stays silent, and its next time is
  // 15 March 07:00 rather than a missed day. last_run records the firing time of 09:12.
  clock_.SetWall(At("2025-03-14 09:12 +0100"));
  scheduler->CheckScheduledEvents();
  scheduler->CheckScheduledEvents();
  EXPECT_EQ(player_.TakeCalls(), std::vector<std::string>{"play /music/news.mp3"});
  EXPECT_EQ(Local(Stored(id).scheduled_time), "2025-03-15 07:00 +0100");
  EXPECT_EQ(Stored(id).last_run, At("2025-03-14 09:12 +0100"));
}

TEST_F(SchedulerTest, ASourceThatCannotPlayStillCountsAsRun) {
  const std::int64_t seven = At("2025-03-14 07:00 +0100");
  auto station = Event("Station", seven, 2, "http://127.0.0.1:1/gone");
  // source_type stays 1 from the http address, but the path is replaced with one that is not http,
  // so the scheduler does not hand it to the player.
  station.source_path = "concat:/etc/passwd";  // a damaged favourite address
  station.repeat_type = 1;
  station.duration = 30;
  const int refused = Add(station);
  const int missing = Add(Event("Missing", seven, 0, "/nowhere/missing.mp3"));
  auto unknownAction = Event("Odd", seven, 9);
  const int odd = Add(unknownAction);
  auto scheduler = Make();
  clock_.SetWall(seven);
  scheduler->CheckScheduledEvents();
  // The player is asked for the file (and reports the failure itself); the
  // station address never reaches it, nor does an unknown action.
  EXPECT_EQ(player_.TakeCalls(), std::vector<std::string>{"play /nowhere/missing.mp3"});
  // All three events are announced, and each counts as run: the daily one moves to the next day
  // and the Once events are disabled. No end timer starts despite duration 30.
  EXPECT_EQ(SpokenTexts().size(), 3u);
  EXPECT_FALSE(port_.TimerRunning(timer::kScheduleEnd));
  EXPECT_EQ(Local(Stored(refused).scheduled_time), "2025-03-15 07:00 +0100");
  EXPECT_EQ(Stored(refused).last_run, seven);
  EXPECT_FALSE(Stored(missing).enabled);
  EXPECT_FALSE(Stored(odd).enabled);
}

TEST_F(SchedulerTest, AnEventToBeHeardLiftsTheMuteOfARecordingOnlyEvent) {
  const std::int64_t seven = At("2025-03-14 07:00 +0100");
  auto recording = Event("Record", seven, 1, "http://127.0.0.1:8000/a");
  recording.duration = 60;
  Add(recording);
  Add(Event("Listen", seven + 600, 0, "/music/b.mp3"));
  auto scheduler = Make();
  clock_.SetWall(seven);
  scheduler->CheckScheduledEvents();
  // A recording-only event leaves the player muted by the scheduler.
  EXPECT_TRUE(scheduler->MutedByScheduler());
  clock_.Advance(10 * kMinuteMs);
  // The play event at 07:10 unmutes before playing, and the scheduler no longer holds the mute.
  scheduler->CheckScheduledEvents();
  EXPECT_FALSE(scheduler->MutedByScheduler());
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"mute", "play http://127.0.0.1:8000/a muted", "record",
                                                           "unmute", "play /music/b.mp3"}));
}

TEST_F(SchedulerTest, AUserMuteIsNeitherTakenNorLifted) {
  auto event = Event("Record", At("2025-03-14 07:00 +0100"), 1);
  event.duration = 1;
  Add(event);
  // The player is muted before the check. The scheduler then neither mutes nor unmutes, and the
  // default stop action 0 stops both playback and recording.
  player_.muted = true;
  auto scheduler = Make();
  clock_.SetWall(At("2025-03-14 07:00 +0100"));
  scheduler->CheckScheduledEvents();
  clock_.Advance(kMinuteMs);
  scheduler->OnStopTimer();
  EXPECT_TRUE(player_.muted);
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"play /music/news.mp3 muted", "record", "stop", "stop recording"}));
}

TEST_F(SchedulerTest, ChecksFollowTheMinuteBoundariesOfTheWallClock) {
  auto scheduler = Make();
  clock_.wallMs = At("2025-03-14 06:59:30 +0100") * 1000 + 250;
  // The one-shot check timer aims 20 ms past the next minute boundary: 06:59:30.250 gives 29,750 +
  // 20 ms.
  scheduler->Start();
  ASSERT_TRUE(port_.TimerRunning(timer::kScheduler));
  EXPECT_TRUE(port_.timers[timer::kScheduler].oneShot);
  EXPECT_EQ(port_.timers[timer::kScheduler].periodMs, 29'750 + 20);

  // The timer came late (or the wall clock was set): the next aims at the
  // boundary again, not a minute after this one.
  clock_.wallMs = At("2025-03-14 07:00:41 +0100") * 1000;
  scheduler->OnCheckTimer();
  EXPECT_EQ(port_.timers[timer::kScheduler].periodMs, 19'000 + 20);

  // Early by a few milliseconds: a check just after the boundary follows.
  clock_.wallMs = At("2025-03-14 07:01:00 +0100") * 1000 - 3;
  scheduler->OnCheckTimer();
  // 3 ms before 07:01, the timer is set for 3 + 20 = 23 ms, so the check lands after the boundary.
  EXPECT_EQ(port_.timers[timer::kScheduler].periodMs, 23);

  scheduler->Stop();
  EXPECT_FALSE(port_.TimerRunning(timer::kScheduler));

  // An override period is used as given, with no alignment to the minute.
  auto fast = Make(250);
  fast->Start();
  EXPECT_EQ(port_.timers[timer::kScheduler].periodMs, 250);
}

TEST_F(SchedulerTest, AfterASleepDueEventsStartAndAnExpiredEventEnds) {
  const std::int64_t seven = At("2025-03-14 07:00 +0100");
  auto recording = Event("Record", seven, 2);
  recording.duration = 30;
  Add(recording);
  Add(Event("While asleep", seven + 3600, 0, "/music/b.mp3"));
  auto scheduler = Make();
  clock_.SetWall(seven);
  scheduler->Start();
  scheduler->CheckScheduledEvents();
  player_.TakeCalls();
  SpokenTexts();

  // Two hours asleep: the wall and elapsed clocks moved, the timers did not fire.
  clock_.Advance(120 * kMinuteMs);
  // OnResume first runs the expired stop (action 0: stop and stop recording), then the due event.
  // It leaves no end timer and re-arms the check timer.
  scheduler->OnResume();
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"stop", "stop recording", "play /music/b.mp3"}));
  EXPECT_EQ(SpokenTexts(), (std::vector<std::string>{"Scheduled event ended", "Scheduled event: While asleep"}));
  EXPECT_FALSE(port_.TimerRunning(timer::kScheduleEnd));
  EXPECT_TRUE(port_.TimerRunning(timer::kScheduler));
}

TEST_F(SchedulerTest, ADurationLongerThanOneTimerCanWaitIsWaitedInFull) {
  auto event = Event("Marathon", At("2025-03-14 07:00 +0100"), 0);
  // 50,000 minutes is more than one timer period can hold. The wait is split into INT_MAX ms and
  // then the remainder, measured on the elapsed clock.
  event.duration = 50'000;  // 3,000,000,000 ms
  event.stop_action = 1;
  Add(event);
  auto scheduler = Make();
  clock_.SetWall(At("2025-03-14 07:00 +0100"));
  scheduler->CheckScheduledEvents();
  EXPECT_EQ(port_.timers[timer::kScheduleEnd].periodMs, INT_MAX);
  clock_.Advance(INT_MAX);
  scheduler->OnStopTimer();
  EXPECT_EQ(port_.timers[timer::kScheduleEnd].periodMs, 3'000'000'000LL - INT_MAX);
  clock_.Advance(3'000'000'000LL - INT_MAX);
  scheduler->OnStopTimer();
  // Only the final expiry stops playback; the intermediate one just re-arms.
  EXPECT_EQ(player_.TakeCalls(), (std::vector<std::string>{"play /music/news.mp3", "stop"}));
}

TEST_F(SchedulerTest, AnEventTheDatabaseCannotRescheduleFiresOnlyOnce) {
  auto event = Event("Daily", At("2025-03-14 07:00 +0100"));
  event.repeat_type = 1;
  Add(event);
  RawDatabase raw(File());
  // The trigger makes every update of scheduled_events fail, so the event can be neither
  // rescheduled nor marked as run.
  ASSERT_TRUE(raw.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON scheduled_events BEGIN SELECT RAISE(ABORT, 'full'); END;"));
  auto scheduler = Make();
  clock_.SetWall(At("2025-03-14 07:00 +0100"));
  for (int minute = 0; minute < 3; ++minute) {
    scheduler->CheckScheduledEvents();
    clock_.Advance(kMinuteMs);
  }
  // It still fires only once over three minutes of checks.
  EXPECT_EQ(player_.TakeCalls(), std::vector<std::string>{"play /music/news.mp3"});
  EXPECT_EQ(SpokenTexts(), std::vector<std::string>{"Scheduled event: Daily"});
}

TEST_F(SchedulerTest, WithoutADatabaseNothingFires) {
  Add(Event("News", At("2025-03-14 07:00 +0100")));
  // Once the database is closed, a due event neither plays nor is announced.
  CloseDatabase();
  auto scheduler = Make();
  clock_.SetWall(At("2025-03-14 08:00 +0100"));
  scheduler->CheckScheduledEvents();
  EXPECT_TRUE(player_.TakeCalls().empty());
  EXPECT_TRUE(spoken_.empty());
}

}  // namespace
}  // namespace harkwell::testing
