// The program's spine: the modules in creation order, their steps when the
// main window is created and destroyed, and the dispatch of every command,
// window message and timer to the module that owns it. It knows nothing
// about any subsystem; program_modules.cpp lists them, and the decoding
// stack's modules join when it has been loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/media_stack_source.h"
#include "base/module_set.h"
#include "base/player_control.h"
#include "base/program_services.h"
#include "base/ui_port.h"
#include "playlist/play_queue.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

namespace harkwell {

class SpeechOutput;

// What start-up learned before the main window exists.
struct StartupState {
  std::filesystem::path executableDirectory;
  std::unique_ptr<SettingsStore> settingsStore;  // the loaded settings file
  PlayQueue initialQueue;                        // built from the command line
};

// The player's face to the other modules, valid before the decoding stack
// has joined: an action waits for it (and makes it join), a question about
// what plays answers "nothing" until then.
class LatePlayerControl final : public PlayerControl {
 public:
  explicit LatePlayerControl(std::function<void()> join) : join_(std::move(join)) {}
  // Listeners added before the player joined are handed to it here.
  void Attach(PlayerControl* player);

  void ReplaceQueue(std::vector<std::string> locations, int start) override;
  void PlayAndReport(std::string location, std::function<void(bool opened)> finished) override;
  void PlayEntry(int index, bool autoplay) override;
  void SeekTo(double seconds) override;
  double PositionSeconds() override { return player_ ? player_->PositionSeconds() : 0.0; }
  PlaybackStatus Status() override { return player_ ? player_->Status() : PlaybackStatus::kStopped; }
  bool HasChapters() override { return player_ ? player_->HasChapters() : false; }
  NowPlayingInfo NowPlaying() override { return player_ ? player_->NowPlaying() : NowPlayingInfo{}; }
  // Before the stack has joined nothing plays or records: stopping has
  // nothing to do; muting applies to what opens next, so it joins.
  void Stop() override {
    if (player_) player_->Stop();
  }
  void SetMuted(bool muted) override;
  bool Muted() override { return player_ && player_->Muted(); }
  void StartRecording() override;
  void StopRecording() override {
    if (player_) player_->StopRecording();
  }
  bool IsRecording() override { return player_ && player_->IsRecording(); }
  void SetChaptersFor(std::string location, std::vector<ChapterMark> chapters) override;
  void SetVolume(double factor) override;
  void SetRate(double factor) override;
  void AddChangeListener(std::function<void(PlayerChange)> listener) override;

 private:
  PlayerControl* Joined();

  std::function<void()> join_;
  PlayerControl* player_ = nullptr;
  std::vector<std::function<void(PlayerChange)>> listeners_;
};

class Application {
 public:
  Application(UiPort& port, StartupState startup, std::unique_ptr<SpeechOutput> speechOutput,
              std::unique_ptr<MediaStackSource> media);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The main window's creation handler. False makes window creation fail.
  bool OnCreate();
  // After the window is shown: the saved state restored when nothing was
  // opened, and the decoding stack's load begun.
  void AfterShown();
  // The main window's destruction handler: every way of ending runs it once.
  void OnDestroy();

  void HandleCommand(int command, std::intptr_t lParam);
  void HandleMessage(int message, std::intptr_t wParam, std::intptr_t lParam);
  void HandleTimer(int timerId);
  // A path handed over by a later copy of the program; UI thread.
  void ReceiveHandover(int kind, const std::string& path);

  Settings& CurrentSettings() { return settingsStore_->Values(); }
  PlayQueue& Queue() { return queue_; }
  ModuleSet& Modules() { return modules_; }
  // The Recent Files submenu's texts, in order; commands 6000 + index.
  std::vector<std::string> RecentMenuTexts();
  // Makes the decoding stack join now, waiting for its load if needed. False
  // when it cannot be loaded or its audio engine does not start.
  bool JoinMediaStack();
  bool MediaStackJoined() const { return mediaJoined_; }
  // Every module's command routes, in module order (the routing test reads them).
  const std::vector<CommandRoute>& CommandRoutes() const { return commands_; }

 private:
  bool RunStartSteps(std::size_t firstModule, StartStage first, StartStage last);
  void RebuildRoutes();
  const CommandRoute* FindRoute(int command) const;

  UiPort& port_;
  std::unique_ptr<SettingsStore> settingsStore_;
  PlayQueue queue_;
  std::unique_ptr<MediaStackSource> media_;
  LatePlayerControl player_;
  ProgramServices services_;
  ModuleSet modules_;
  std::vector<CommandRoute> commands_;
  std::map<int, MessageRoute> messages_;
  std::map<int, TimerRoute> timers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool created_ = false;
  bool mediaJoined_ = false;
  bool mediaFailed_ = false;
  StartStage reached_ = StartStage::kAudioEngine;
  bool destroyed_ = false;
};

}  // namespace harkwell
