// The scheduler as a module of the program: Ctrl+S (command 108) opens the
// Scheduler dialog, timer 402 runs the minute check, timer 403 ends a timed
// event, and a wake-up from a sleep checks at once. The dialogs (870, 880)
// are built by the window layer over the controllers handed out here.
#pragma once

#include <memory>
#include <optional>

#include "base/module.h"
#include "db/library_database.h"
#include "scheduler/event_form.h"
#include "scheduler/scheduler.h"
#include "scheduler/scheduler_list_controller.h"
#include "settings/environment.h"

namespace harkwell {

struct ProgramServices;
class SchedulerClock;
class SleepWatch;

struct SchedulerModuleOptions {
  SchedulerClock* clock = nullptr;  // null: the system's clocks
  // HARKWELL_SCHEDULER_PERIOD_MS is read through this (see check_timing.h).
  EnvironmentLookup environment = ProcessEnvironment();
  // Listen for wake-ups on the system bus (off in tests that have none).
  bool watchSleep = true;
  std::function<void(std::string_view text, bool interrupt)> speak;  // defaults to Speak
};

class SchedulerModule final : public Module {
 public:
  explicit SchedulerModule(ProgramServices& services, SchedulerModuleOptions options = {});
  ~SchedulerModule() override;

  std::string_view Name() const override { return "scheduler"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<TimerRoute> Timers() override;
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;
  std::vector<int> Dialogs() const override;

  Scheduler& Runner() { return scheduler_; }
  SchedulerListController& ListController() { return listController_; }
  // The Add/Edit dialog's logic: add mode offers what plays now as the file.
  EventForm NewEventForm();
  EventForm EditEventForm(const ScheduledEventRow& event);

 private:
  ProgramServices& services_;
  SchedulerClock& clock_;
  Scheduler scheduler_;
  SchedulerListController listController_;
  bool watchSleep_;
  std::unique_ptr<SleepWatch> sleepWatch_;
};

}  // namespace harkwell
