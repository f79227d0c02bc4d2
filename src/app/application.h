// The program's spine: the ordered creation and destruction of the
// subsystems, and the dispatch of every command, window message and timer of
// the main window to the operation of the subsystem that owns it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/handover.h"
#include "app/player_commands.h"
#include "bookmarks/bookmark_actions.h"
#include "base/ui_port.h"
#include "playlist/play_queue.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace harkwell {

class AnnouncementQueue;
class BookmarksController;
class PlaylistManagerController;
class SongHistoryController;
class SpeechOutput;
class VideoModule;
namespace audio {
class AudioEngine;
class EffectChain;
struct ChainResult;
class EffectCycle;
class EffectState;
class Recorder;
}

// What start-up learned before the main window exists.
struct StartupState {
  std::filesystem::path executableDirectory;
  std::unique_ptr<SettingsStore> settingsStore;  // the loaded settings file
  PlayQueue initialQueue;                        // built from the command line
};

class Application {
 public:
  Application(UiPort& port, StartupState startup, std::unique_ptr<SpeechOutput> speechOutput);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The main window's creation handler. False makes window creation fail.
  bool OnCreate();
  // The main window's destruction handler: every way of ending runs it once.
  void OnDestroy();
  // After the window is shown: restore the saved state when nothing was opened.
  void AfterShown();

  void HandleCommand(int command, std::intptr_t lParam);
  void HandleMessage(int message, std::intptr_t wParam, std::intptr_t lParam);
  void HandleTimer(int timerId);
  // A path handed over by a later copy of the program; UI thread.
  void ReceiveHandover(int kind, const std::string& path);

  Settings& CurrentSettings() { return settingsStore_->Values(); }
  PlayQueue& Queue() { return queue_; }
  // The Recent Files submenu's texts, in order; commands 6000 + index.
  std::vector<std::string> RecentMenuTexts();
  // The logic behind the program's own dialogs.
  BookmarksController& Bookmarks() { return *bookmarks_; }
  PlaylistManagerController& PlaylistManager() { return *playlistManager_; }
  SongHistoryController& SongHistory() { return *songHistory_; }
  VideoModule& Video() { return *video_; }

  // The dispatcher's routes: command ranges and the operation each calls.
  struct CommandRoute {
    int first;
    int last;
    void (Application::*operation)(int command, std::intptr_t lParam);
  };
  static std::span<const CommandRoute> CommandRoutes();

 private:
  static const CommandRoute kRoutes[];

  void Exit(int command, std::intptr_t lParam);
  void ShowPluginReport(int command, std::intptr_t lParam);
  void ShowDeviceMenu(int command, std::intptr_t lParam);
  void SwitchDevice(int command, std::intptr_t lParam);
  void EffectCycleCommand(int command, std::intptr_t lParam);
  void EffectToggleCommand(int command, std::intptr_t lParam);
  void ReportSpatialAudioError(const audio::ChainResult& result);
  void OpenReadme(int command, std::intptr_t lParam);
  void ToggleShuffle(int command, std::intptr_t lParam);
  void CycleRepeat(int command, std::intptr_t lParam);
  void TransportCommand(int command, std::intptr_t lParam);
  void InformationCommand(int command, std::intptr_t lParam);
  void OpenFiles(int command, std::intptr_t lParam);
  void OpenUrl(int command, std::intptr_t lParam);
  void AddFolder(int command, std::intptr_t lParam);
  void PlayRecent(int command, std::intptr_t lParam);
  void ToggleRecording(int command, std::intptr_t lParam);
  void ShowPresetMenu(int command, std::intptr_t lParam);
  void PresetCommand(int command, std::intptr_t lParam);
  void ApplyEffectParameter(int id, float value);
  void AddBookmark(int command, std::intptr_t lParam);
  void ShowOwnDialog(int command, std::intptr_t lParam);
  void VideoCommand(int command, std::intptr_t lParam);
  PlayerHooks CreatePlayerHooks();
  BookmarkHost CreateBookmarkHost();
  std::unique_ptr<audio::Recorder> CreateRecorder();
  void SaveSettings();
  HandoverOptions CurrentHandoverOptions();

  UiPort& port_;
  std::filesystem::path executableDirectory_;
  std::unique_ptr<SettingsStore> settingsStore_;
  PlayQueue queue_;
  QueueHooks queueHooks_;
  HandoverReceiver handover_;
  std::unique_ptr<SpeechOutput> speechOutput_;
  std::unique_ptr<AnnouncementQueue> announcements_;
  std::unique_ptr<audio::AudioEngine> audioEngine_;
  std::unique_ptr<audio::EffectChain> effectChain_;
  std::unique_ptr<audio::EffectState> effects_;
  std::unique_ptr<audio::EffectCycle> effectCycle_;
  std::unique_ptr<audio::Recorder> recorder_;
  // Before the player, which asks it about videos until the player goes.
  std::unique_ptr<VideoModule> video_;
  std::unique_ptr<PlayerCommands> player_;
  std::unique_ptr<BookmarksController> bookmarks_;
  std::unique_ptr<PlaylistManagerController> playlistManager_;
  std::unique_ptr<SongHistoryController> songHistory_;
  bool destroyed_ = false;
};

}  // namespace harkwell
