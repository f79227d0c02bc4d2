// The player as a module: transport, information, opening and recent-file
// commands, shuffle and repeat, the status timer and stream titles, the first
// playback at start and the saved state at exit; and the player's face to the
// other subsystems (PlayerControl).
#pragma once

#include <memory>

#include "base/module.h"
#include "base/player_control.h"
#include "base/program_services.h"
#include "player/player_commands.h"

namespace harkwell {

namespace audio {
class AudioEngine;
class EffectsModule;
class RecordingModule;
}  // namespace audio

class PlayerModule final : public Module, public PlayerControl {
 public:
  PlayerModule(ProgramServices& services, audio::AudioEngine& engine, audio::EffectsModule& effects,
               audio::RecordingModule& recording);
  ~PlayerModule() override;

  std::string_view Name() const override { return "player"; }
  std::vector<CommandRoute> Commands() override;
  std::vector<MessageRoute> Messages() override;
  std::vector<TimerRoute> Timers() override;
  std::vector<StartStep> StartSteps() override;
  std::vector<StopStep> StopSteps() override;

  // PlayerControl
  void ReplaceQueue(std::vector<std::string> locations, int start) override;
  void PlayAndReport(std::string location, std::function<void(bool opened)> finished) override;
  void PlayEntry(int index, bool autoplay) override;
  void SeekTo(double seconds) override;
  double PositionSeconds() override;
  PlaybackStatus Status() override;
  bool HasChapters() override;
  NowPlayingInfo NowPlaying() override;
  void Stop() override;
  void SetMuted(bool muted) override;
  bool Muted() override;
  void StartRecording() override;
  void StopRecording() override;
  // A file is being written, or will be once the entry opening has opened.
  bool IsRecording() override;

  PlayerCommands& Operations() { return *commands_; }

 private:
  void Transport(int command, std::intptr_t lParam);
  void Information(int command, std::intptr_t lParam);
  void ToggleShuffle(int command, std::intptr_t lParam);
  void CycleRepeat(int command, std::intptr_t lParam);
  bool PlayInitialQueue();
  void SaveState();
  PlayerHooks CreateHooks();
  void RecordWhatPlays();

  ProgramServices& services_;
  audio::RecordingModule& recording_;
  std::unique_ptr<PlayerCommands> commands_;
  // StartRecording came while an entry was still opening.
  bool recordWhenOpened_ = false;
};

}  // namespace harkwell
