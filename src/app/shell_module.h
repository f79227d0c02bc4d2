// The program shell's own commands and steps: Exit (also from the tray),
// the readme, files handed over by later copies, and the last saves of the
// settings and the log at shut-down.
#pragma once

#include <filesystem>

#include "app/handover.h"
#include "base/module.h"
#include "base/program_services.h"

namespace harkwell {

class ShellModule final : public Module {
 public:
  explicit ShellModule(ProgramServices& services);

  std::string_view Name() const override { return "app"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<TimerRoute> Timers() override;
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;

  // A path handed over by a later copy of the program; UI thread.
  void ReceiveHandover(int kind, const std::string& path) { handover_.Receive(kind, path); }

 private:
  void OpenReadme(int command, std::intptr_t lParam);
  HandoverOptions CurrentHandoverOptions();

  ProgramServices& services_;
  QueueHooks queueHooks_;
  HandoverReceiver handover_;
};

}  // namespace harkwell
