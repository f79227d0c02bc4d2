// The program's spine: creation, destruction and dispatch.
#include "app/application.h"

#include <algorithm>
#include <iterator>

#include "base/command_ids.h"
#include "app/player_commands.h"
#include "bookmarks/bookmarks_controller.h"
#include "bookmarks/resume_positions.h"
#include "db/library_database.h"
#include "history/song_history_capture.h"
#include "history/song_history_controller.h"
#include "playlist_manager/playlist_manager_controller.h"
#include "app/unwired_commands.h"
#include "audio/chain/effect_chain.h"
#include "audio/chain/effect_toggles.h"
#include "audio/cycle/effect_cycle.h"
#include "audio/cycle/effect_presets.h"
#include "audio/cycle/effect_state.h"
#include "audio/cycle/preset_menu.h"
#include "audio/engine/audio_engine.h"
#include "audio/recording/recorder.h"
#include "audio/tempo/tempo_processor.h"
#include "i18n/localize.h"
#include "player/recent_files.h"
#include "player/tempo_options.h"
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
    {command::kPlayPause, command::kPause, &Application::TransportCommand},
    {command::kSpeakNowPlayingHotkey, command::kSpeakNowPlayingHotkey, &Application::InformationCommand},
    {command::kBeginning, command::kMute, &Application::TransportCommand},
    {command::kPreviousSeekUnit, command::kNextSeekUnit, &Application::TransportCommand},
    {command::kSpeakSeekUnit, command::kSpeakSeekUnit, &Application::TransportCommand},
    {command::kSpeakFileName, command::kShowTitle + 9, &Application::InformationCommand},
    {command::kOpenFiles, command::kOpenFiles, &Application::OpenFiles},
    {command::kOpenUrl, command::kOpenUrl, &Application::OpenUrl},
    {command::kAddFolder, command::kAddFolder, &Application::AddFolder},
    {command::kRecentFirst, command::kRecentLast, &Application::PlayRecent},
    {command::kRecord, command::kRecord, &Application::ToggleRecording},
    {command::kPresetMenu, command::kPresetMenu, &Application::ShowPresetMenu},
    {command::kPresetLoadFirst, command::kPresetSave, &Application::PresetCommand},
    {command::kAddBookmark, command::kAddBookmark, &Application::AddBookmark},
    {command::kBookmarks, command::kBookmarks, &Application::ShowOwnDialog},
    {command::kPlaylist, command::kPlaylist, &Application::ShowOwnDialog},
    {command::kSongHistory, command::kSongHistory, &Application::ShowOwnDialog},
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
              [this](int id, float value) { ApplyEffectParameter(id, value); },
              [this](int effect, bool enabled) { ReportSpatialAudioError(effectChain_->SetDspEnabled(effect, enabled)); },
              [this](int algorithm) { effectChain_->SetReverbAlgorithm(algorithm); },
              [this] { return player_ != nullptr && player_->IsLive(); },
              {}})),
      effectCycle_(std::make_unique<audio::EffectCycle>(*effects_)),
      recorder_(CreateRecorder()),
      player_(std::make_unique<PlayerCommands>(port, settingsStore_->Values(), queue_, *audioEngine_, *effectChain_,
                                               *recorder_, CreatePlayerHooks())),
      bookmarks_(std::make_unique<BookmarksController>(queue_, CreateBookmarkHost())),
      playlistManager_(std::make_unique<PlaylistManagerController>(
          queue_, PlaylistManagerHost{[this](int index, bool autoplay) { player_->Player().PlayEntry(index, autoplay); },
                                      [this] { return ClipboardContents{port_.ClipboardUriList(), port_.ClipboardText()}; },
                                      [this] { return CurrentSettings().playlistFollow; },
                                      {}})),
      songHistory_(std::make_unique<SongHistoryController>()) {
  queueHooks_.playEntry = [this](int index, bool autoplay) { player_->Player().PlayEntry(index, autoplay); };
}

PlayerHooks Application::CreatePlayerHooks() {
  PlayerHooks hooks;
  Settings& settings = CurrentSettings();
  hooks.session.resumePosition = [&settings](const std::string& location, double lengthSeconds) {
    return GetResumePosition(location, settings, lengthSeconds);
  };
  hooks.session.chainReport = [this](const audio::ChainResult& result) { ReportSpatialAudioError(result); };
  hooks.transport.storePosition = [&settings](const std::string& location, double position, double length) {
    StorePosition(location, settings, length, position);
  };
  // The playlist manager, when open, moves its selection to the new entry.
  hooks.transport.followCurrent = [this] { port_.PostMessage(message::kPlaylistFollow, 0, 0); };
  hooks.streamTitleChanged = [&settings](const std::string& title) {
    CaptureStreamTitle(title, settings.speakTrackChange);
  };
  return hooks;
}

BookmarkHost Application::CreateBookmarkHost() {
  return BookmarkHost{[this] { return player_->Player().CurrentPosition(); },
                      [this](int index, bool autoplay) { player_->Player().PlayEntry(index, autoplay); },
                      [this](double seconds) { player_->Player().SeekTo(seconds); },
                      {}};
}

std::unique_ptr<audio::Recorder> Application::CreateRecorder() {
  audio::RecorderNotices notices;
  notices.speak = [](std::string_view text) { Speak(text, true); };
  notices.showWarning = [this](std::string_view text) { port_.ShowMessage(text, "Harkwell", MessageIcon::Warning); };
  notices.showError = [this](std::string_view text) { port_.ShowMessage(text, "Harkwell", MessageIcon::Error); };
  notices.statusChanged = [this] {
    if (player_) player_->RefreshStatus();
  };
  notices.postToUiThread = [this](std::function<void()> task) { port_.CallOnUiThread(std::move(task)); };
  return std::make_unique<audio::Recorder>(std::move(notices));
}

Application::~Application() { OnDestroy(); }

bool Application::OnCreate() {
  if (!audioEngine_->Start()) return false;
  // Without its database the program runs on: no resume positions,
  // bookmarks or history, but everything else.
  if (!OpenDatabase(settingsStore_->DataFolder())) LogFormat("DB", "The database could not be opened");
  audio::SetTempoSettings(TempoSettingsOf(CurrentSettings()));
  settingsStore_->LoadEffectSettings();
  audio::EffectChain::FillUnsetParameters(CurrentSettings());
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
  player_->RefreshTitle();
  player_->RefreshStatus();
  return true;
}

void Application::AfterShown() {
  // Said once: the settings file on disk is kept, this run's changes are not saved.
  if (const std::string unsaved = settingsStore_->UnsavedReason(); !unsaved.empty()) {
    port_.ShowMessage(unsaved, "Harkwell", MessageIcon::Warning);
  }
  if (!queue_.entries.empty()) return;
  player_->Restore(settingsStore_->LoadPlaybackState());
}

void Application::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  for (int id : {timer::kStatus, timer::kScheduler, timer::kScheduleEnd}) port_.StopTimer(id);
  const double position = player_->PositionForSavedState();
  recorder_->StopRecording();
  player_->Shutdown();
  settingsStore_->SavePlaybackState(queue_, position);
  SaveSettings();
  CloseDatabase();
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
  if (message == message::kStreamTitle) player_->OnStreamTitleChanged();
  if (message == message::kPlaylistFollow) playlistManager_->Follow();
}

void Application::HandleTimer(int timerId) {
  if (timerId == timer::kHandover) handover_.Commit();
  if (timerId == timer::kStatus) player_->RefreshStatus();
}

std::vector<std::string> Application::RecentMenuTexts() { return harkwell::RecentMenuTexts(CurrentSettings().recentFiles); }

void Application::TransportCommand(int command, std::intptr_t lParam) { player_->HandleTransportCommand(command, lParam); }

void Application::InformationCommand(int command, std::intptr_t) { player_->HandleInformationCommand(command); }

void Application::OpenFiles(int, std::intptr_t) { player_->OpenFiles(); }

void Application::OpenUrl(int, std::intptr_t) { player_->OpenUrl(); }

void Application::AddFolder(int, std::intptr_t) { player_->AddFolder(); }

void Application::PlayRecent(int command, std::intptr_t) { player_->PlayRecent(command - command::kRecentFirst); }

void Application::ToggleRecording(int, std::intptr_t) {
  recorder_->ToggleRecording(player_->Session().Output(), CurrentSettings());
  player_->RefreshStatus();
}

namespace {

PopupMenuEntry MenuEntry(int command, const std::string& text) {
  PopupMenuEntry entry;
  entry.command = command;
  entry.text = text;
  return entry;
}

// The preset menu's flat description, with its submenu, as popup entries.
std::vector<PopupMenuEntry> PresetPopup(const std::vector<audio::PresetMenuItem>& items) {
  std::vector<PopupMenuEntry> entries;
  std::vector<PopupMenuEntry>* target = &entries;
  for (const audio::PresetMenuItem& item : items) {
    switch (item.kind) {
      case audio::PresetMenuItem::Kind::kCommand: target->push_back(MenuEntry(item.command, item.label)); break;
      case audio::PresetMenuItem::Kind::kDisabled: {
        PopupMenuEntry greyed = MenuEntry(-1, item.label);
        greyed.enabled = false;
        target->push_back(std::move(greyed));
        break;
      }
      case audio::PresetMenuItem::Kind::kSeparator: target->push_back(PopupMenuEntry{}); break;
      case audio::PresetMenuItem::Kind::kSubmenuStart:
        entries.push_back(MenuEntry(0, item.label));
        target = &entries.back().submenu;
        break;
      case audio::PresetMenuItem::Kind::kSubmenuEnd: target = &entries; break;
    }
  }
  return entries;
}

}  // namespace

void Application::ShowPresetMenu(int, std::intptr_t) {
  const std::vector<std::string> names = audio::ListPresets(settingsStore_->Document());
  const int chosen = port_.ShowPopupMenu(PresetPopup(audio::BuildPresetMenu(names)));
  if (chosen > 0) HandleCommand(chosen, 0);
}

void Application::PresetCommand(int command, std::intptr_t) {
  if (command == command::kPresetSave) {
    const std::optional<std::string> typed =
        port_.AskText(TextPrompt{915, Localize("Save Effect Preset"), Localize("Preset &name:"), "", false, 127});
    if (typed && audio::SaveTypedPreset(*typed, settingsStore_->Document(), *effects_)) SaveSettings();
    return;
  }
  if (audio::HandlePresetCommand(command, settingsStore_->Document(), *effects_)) SaveSettings();
}

void Application::AddBookmark(int, std::intptr_t) { AddBookmarkAtCurrentPosition(queue_, CreateBookmarkHost()); }

void Application::ShowOwnDialog(int command, std::intptr_t) {
  switch (command) {
    case command::kBookmarks: return port_.ShowDialog(dialog::kBookmarks);
    case command::kPlaylist: return port_.ShowDialog(dialog::kPlaylistManager);
    case command::kSongHistory: return port_.ShowDialog(dialog::kSongHistory);
    default: return;
  }
}

void Application::ApplyEffectParameter(int id, float value) {
  if (id >= 1 && id <= 3) {
    if (player_) player_->ApplyStreamParameter(id, value);
    return;
  }
  effectChain_->SetEffectParameter(id, value);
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
