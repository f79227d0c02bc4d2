// The player as a module: transport, information, opening and recent-file
// commands, shuffle and repeat, the status timer and stream titles, the first
// playback at start and the saved state at exit; the player's face to the
// other subsystems (PlayerControl) and the stack's side of the Options dialog
// (AudioOptions).
#pragma once

#include <functional>
#include <memory>

#include "base/audio_options.h"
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

class StackOptions;

class PlayerModule final : public Module, public PlayerControl, public AudioOptions {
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
  void SetChaptersFor(std::string location, std::vector<ChapterMark> chapters) override;
  void SetVolume(double factor) override;
  void SetRate(double factor) override;
  void AddChangeListener(std::function<void(PlayerChange)> listener) override;

  // AudioOptions
  std::vector<OutputDeviceChoice> OutputDevices() override;
  int CurrentOutputDevice() override;
  void ApplyChangedOptions(const Settings& before, int chosenDevice) override;
  bool LoadImpulseResponse(const std::string& path) override;

  PlayerCommands& Operations() { return *commands_; }

 private:
  void Transport(int command, std::intptr_t lParam);
  void Information(int command, std::intptr_t lParam);
  bool PlayInitialQueue();
  void SaveState();
  PlayerHooks CreateHooks();
  void Notify(PlayerChange change);
  void RecordWhatPlays();

  ProgramServices& services_;
  audio::EffectsModule& effects_;
  audio::RecordingModule& recording_;
  std::unique_ptr<PlayerCommands> commands_;
  std::unique_ptr<StackOptions> options_;
  std::vector<std::function<void(PlayerChange)>> listeners_;
  // StartRecording came while an entry was still opening.
  bool recordWhenOpened_ = false;
};

}  // namespace harkwell
