// Exit, the readme, hand-overs and the last saves.
#include "app/shell_module.h"

#include "base/command_ids.h"
#include "base/player_control.h"
#include "base/ui_port.h"
#include "i18n/localize.h"
#include "settings/settings_store.h"
#include "support/log.h"

namespace harkwell {

ShellModule::ShellModule(ProgramServices& services)
    : services_(services),
      queueHooks_(PlaylistQueueHooks()),
      handover_(services.port, services.queue, queueHooks_, [this] { return CurrentHandoverOptions(); }) {
  queueHooks_.playEntry = [&player = services.player](int index, bool autoplay) { player.PlayEntry(index, autoplay); };
}

std::vector<CommandRoute> ShellModule::Commands() {
  UiPort& port = services_.port;
  return {
      {command::kExit, command::kExit, [&port](int, std::intptr_t) { port.CloseMainWindow(); }},
      {command::kTrayExit, command::kTrayExit, [&port](int, std::intptr_t) { port.CloseMainWindow(); }},
      Route(command::kReadme, command::kReadme, this, &ShellModule::OpenReadme),
  };
}

std::vector<TimerRoute> ShellModule::Timers() {
  return {{timer::kHandover, [this] { handover_.Commit(); }}};
}

std::vector<StartStep> ShellModule::StartSteps() {
  // Counted from the window's showing: hand-overs queued meanwhile are taken
  // right after it and belong to the files this copy started with.
  return {{StartStage::kAfterShown, [this] {
             handover_.MarkCreated(services_.port.TickCountMs());
             return true;
           }},
          // Said once: the settings file on disk is kept, this run's changes are not saved.
          {StartStage::kAfterShown, [this] {
             const std::string unsaved = services_.settings.UnsavedReason();
             if (!unsaved.empty()) services_.port.ShowMessage(unsaved, "Harkwell", MessageIcon::Warning);
             return true;
           }}};
}

std::vector<StopStep> ShellModule::StopSteps() {
  return {
      {StopStage::kSettings, [this] { services_.settings.Save(); }},
      {StopStage::kLog, [] { LogStop(); }},
  };
}

void ShellModule::OpenReadme(int, std::intptr_t) {
  const std::filesystem::path readme = services_.executableDirectory / "docs" / "readme.txt";
  if (services_.port.OpenWithDesktop(readme)) return;
  services_.port.ShowMessage(
      Localize("Could not open readme.txt. Make sure the docs folder is present alongside Harkwell.exe."),
      Localize("Readme"), MessageIcon::Warning);
}

HandoverOptions ShellModule::CurrentHandoverOptions() {
  const Settings& settings = services_.settings.Values();
  return {settings.disableBatchDelay, settings.loadFolder, settings.bringToFront};
}

}  // namespace harkwell
