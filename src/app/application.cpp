// The program's spine: creation, destruction and dispatch.
#include "app/application.h"

#include <algorithm>
#include <iterator>

#include "app/command_ids.h"
#include "app/unwired_commands.h"
#include "audio/chain/effect_chain.h"
#include "audio/chain/effect_toggles.h"
#include "audio/cycle/effect_cycle.h"
#include "audio/cycle/effect_state.h"
#include "audio/engine/audio_engine.h"
#include "i18n/localize.h"
#include "speech/announcement_queue.h"
#include "speech/speak.h"
#include "support/log.h"

namespace harkwell {
const Application::CommandRoute Application::kRoutes[] = {
    {command::kExit, command::kExit, &Application::Exit},
    {command::kLoadedPlugins, command::kLoadedPlugins, &Application::ShowPluginReport},
    {command::kDeviceMenu, command::kDeviceMenu, &Application::ShowDeviceMenu},
    {command::kDeviceFirst, command::kDeviceLast, &Application::SwitchDevice},
    {command::kPreviousEffect, command::kEffectMaximum, &Application::EffectCycleCommand},
    {command::kToggleVolume, command::kToggleVolume + 3, &Application::EffectCycleCommand},
    {command::kToggleReverb, command::kToggleReverb + 5, &Application::EffectToggleCommand},
    {command::kToggle3dAudio, command::kToggleConvolution, &Application::EffectToggleCommand},
    {command::kReadme, command::kReadme, &Application::OpenReadme},
    {command::kShuffle, command::kShuffle, &Application::ToggleShuffle},
    {command::kRepeat, command::kRepeat, &Application::CycleRepeat},
    {command::kTrayExit, command::kTrayExit, &Application::Exit},
};

std::span<const Application::CommandRoute> Application::CommandRoutes() { return kRoutes; }

Application::Application(UiPort& port, StartupState startup, std::unique_ptr<SpeechOutput> speechOutput)
    : port_(port),
      executableDirectory_(std::move(startup.executableDirectory)),
      settingsStore_(std::move(startup.settingsStore)),
      queue_(std::move(startup.initialQueue)),
      queueHooks_(PlaylistQueueHooks()),
      handover_(port, queue_, queueHooks_, [this] { return CurrentHandoverOptions(); }),
      speechOutput_(std::move(speechOutput)),
      announcements_(std::make_unique<AnnouncementQueue>(*speechOutput_)),
      audioEngine_(std::make_unique<audio::AudioEngine>(port, settingsStore_->Values(), [this] { SaveSettings(); })),
      effectChain_(std::make_unique<audio::EffectChain>()),
      // The cycle keeps and announces the values; the chain applies them to
      // whatever stream it is installed on.
      effects_(std::make_unique<audio::EffectState>(
          settingsStore_->Values(),
          audio::EffectHooks{
              [this](int id, float value) { effectChain_->SetEffectParameter(id, value); },
              [this](int effect, bool enabled) { ReportSpatialAudioError(effectChain_->SetDspEnabled(effect, enabled)); },
              [this](int algorithm) { effectChain_->SetReverbAlgorithm(algorithm); },
              {},
              {}})),
      effectCycle_(std::make_unique<audio::EffectCycle>(*effects_)) {}

Application::~Application() { OnDestroy(); }

bool Application::OnCreate() {
  if (!audioEngine_->Start()) return false;
  settingsStore_->LoadEffectSettings();
  ReportSpatialAudioError(effectChain_->ApplyEffectSettings(CurrentSettings()));
  announcements_->AttachPort(&port_);
  announcements_->Enable();
  port_.SetMenuCheck(command::kShuffle, CurrentSettings().shuffle);
  port_.StartTimer(timer::kStatus, timer::kStatusPeriodMs, false);
  port_.StartTimer(timer::kScheduler, timer::kSchedulerPeriodMs, false);
  handover_.MarkCreated(port_.TickCountMs());
  if (!queue_.entries.empty()) {
    int start = 0;
    if (CurrentSettings().loadFolder && queue_.entries.size() == 1 && queueHooks_.loadContainingFolder) {
      const std::string only = queue_.entries.front();
      start = queueHooks_.loadContainingFolder(only, queue_);
    }
    if (queueHooks_.playEntry) queueHooks_.playEntry(start, true);
  }
  return true;
}

void Application::AfterShown() {
  if (!queue_.entries.empty()) return;
  const RestoredPlayback restored = settingsStore_->LoadPlaybackState();
  if (restored.queue.entries.empty()) return;
  queue_ = restored.queue;
  restoredPositionSeconds_ = restored.positionSeconds;
}

void Application::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  for (int id : {timer::kStatus, timer::kScheduler, timer::kScheduleEnd}) port_.StopTimer(id);
  // Nothing is opened yet, so the position restored at start is still the
  // position of the current entry.
  settingsStore_->SavePlaybackState(queue_, restoredPositionSeconds_);
  SaveSettings();
  LogStop();
  audioEngine_->Stop();
  announcements_->Shutdown();
}

void Application::HandleCommand(int command, std::intptr_t lParam) {
  const auto route = std::find_if(std::begin(kRoutes), std::end(kRoutes), [command](const CommandRoute& row) {
    return command >= row.first && command <= row.last;
  });
  if (route != std::end(kRoutes)) (this->*(route->operation))(command, lParam);
}

void Application::HandleMessage(int message, std::intptr_t, std::intptr_t) {
  if (message == WM_SPEECH_QUEUED) announcements_->Drain();
}

void Application::HandleTimer(int timerId) {
  if (timerId == timer::kHandover) handover_.Commit();
}

void Application::ReceiveHandover(int kind, const std::string& path) { handover_.Receive(kind, path); }

void Application::Exit(int, std::intptr_t) { port_.CloseMainWindow(); }

void Application::ShowPluginReport(int, std::intptr_t) { audioEngine_->ShowPluginReport(); }

void Application::ShowDeviceMenu(int, std::intptr_t) { audioEngine_->ShowDeviceMenu(); }

void Application::SwitchDevice(int command, std::intptr_t) {
  audioEngine_->SwitchToDevice(command - command::kDeviceFirst);
}

void Application::EffectCycleCommand(int command, std::intptr_t) { effectCycle_->HandleCommand(command); }

void Application::EffectToggleCommand(int command, std::intptr_t) {
  const audio::ToggleOutcome outcome = audio::RunEffectToggleCommand(*effectChain_, command);
  if (!outcome.handled) return;
  effectChain_->StoreEffectSettings(CurrentSettings());
  Speak(outcome.announcement, true);
  if (!outcome.spatialAudioError.empty()) {
    port_.ShowMessage(outcome.spatialAudioError, Localize("3D Audio Error"), MessageIcon::Error);
  }
}

void Application::ReportSpatialAudioError(const audio::ChainResult& result) {
  if (!result.ok()) port_.ShowMessage(result.spatialAudioError, Localize("3D Audio Error"), MessageIcon::Error);
}

void Application::OpenReadme(int, std::intptr_t) {
  const std::filesystem::path readme = executableDirectory_ / "docs" / "readme.txt";
  if (port_.OpenWithDesktop(readme)) return;
  port_.ShowMessage(
      Localize("Could not open readme.txt. Make sure the docs folder is present alongside Harkwell.exe."),
      Localize("Readme"), MessageIcon::Warning);
}

void Application::ToggleShuffle(int, std::intptr_t) {
  Settings& settings = CurrentSettings();
  settings.shuffle = !settings.shuffle;
  Speak(Localize(settings.shuffle ? "Shuffle on" : "Shuffle off"), true);
  port_.SetMenuCheck(command::kShuffle, settings.shuffle);
  SaveSettings();
}

void Application::CycleRepeat(int, std::intptr_t) {
  Settings& settings = CurrentSettings();
  settings.repeatMode = (settings.repeatMode + 1) % 3;
  static constexpr const char* kAnnouncements[] = {"Repeat off", "Repeat track", "Repeat all"};
  Speak(Localize(kAnnouncements[settings.repeatMode]), true);
  SaveSettings();
}

void Application::SaveSettings() { settingsStore_->Save(); }

HandoverOptions Application::CurrentHandoverOptions() {
  const Settings& settings = CurrentSettings();
  return {settings.disableBatchDelay, settings.loadFolder, settings.bringToFront};
}

}  // namespace harkwell
