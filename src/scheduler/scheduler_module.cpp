// The scheduler's commands, timers and start and stop steps.
#include "scheduler/scheduler_module.h"

#include "base/command_ids.h"
#include "base/player_control.h"
#include "base/program_services.h"
#include "base/ui_port.h"
#include "platform/sleep_watch.h"
#include "scheduler/check_timing.h"
#include "scheduler/scheduler_clock.h"

namespace harkwell {
namespace {

// A missing environment variable passes nullopt to CheckPeriodFromText. The speak function goes to
// the Scheduler unchanged.
SchedulerOptions RunnerOptions(const SchedulerModuleOptions& options) {
  const std::optional<std::string> period = LookUp(options.environment, kCheckPeriodVariable);
  return {CheckPeriodFromText(period ? std::optional<std::string_view>(*period) : std::nullopt), options.speak};
}

}  // namespace

// clock_ is declared before scheduler_, so it is already bound when scheduler_ receives it.
SchedulerModule::SchedulerModule(ProgramServices& services, SchedulerModuleOptions options)
    : services_(services),
      clock_(options.clock != nullptr ? *options.clock : SystemSchedulerClock()),
      scheduler_(services.port, services.player, clock_, RunnerOptions(options)),
      listController_(options.speak),
      watchSleep_(options.watchSleep) {}

// Defined here, where SleepWatch is a complete type, as unique_ptr's deleter needs.
SchedulerModule::~SchedulerModule() = default;

std::vector<CommandRoute> SchedulerModule::Commands() {
  // The handler ignores both arguments and only asks the port to show the dialog by its number.
  return {{command::kSchedule, command::kSchedule,
           [this](int, std::intptr_t) { services_.port.ShowDialog(dialog::kScheduler); }}};
}

std::vector<TimerRoute> SchedulerModule::Timers() {
  return {{timer::kScheduler, [this] { scheduler_.OnCheckTimer(); }},
          {timer::kScheduleEnd, [this] { scheduler_.OnStopTimer(); }}};
}

std::vector<StartStep> SchedulerModule::StartSteps() {
  return {{StartStage::kTimers, [this] {
             scheduler_.Start();
             // The sleep watch is created only when watchSleep is set. Its callback sends each
             // wake-up to OnResume.
             if (watchSleep_) sleepWatch_ = std::make_unique<SleepWatch>([this] { scheduler_.OnResume(); });
             return true;
           }}};
}

std::vector<StopStep> SchedulerModule::StopSteps() {
  return {{StopStage::kTimers, [this] {
             // The sleep watch is destroyed before the timers are killed, so a wake-up cannot
             // start events after Stop.
             sleepWatch_.reset();
             scheduler_.Stop();
           }}};
}

std::vector<int> SchedulerModule::Dialogs() const { return {dialog::kScheduler, dialog::kScheduledEvent}; }

EventForm SchedulerModule::NewEventForm() {
  // Wall milliseconds are cut to whole seconds, e.g. 1700000000123 becomes 1700000000.
  return EventForm::ForAdd(services_.player.NowPlaying().location, clock_.WallMs() / 1000);
}

EventForm SchedulerModule::EditEventForm(const ScheduledEventRow& event) {
  return EventForm::ForEdit(event, clock_.WallMs() / 1000);
}

}  // namespace harkwell
