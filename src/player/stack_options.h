// The decoding stack's side of the Options dialog: the devices to choose
// from, and the options a confirmed dialog changed taken over by the engine,
// the effect chain and the player (the dialog itself only edits the settings
// record).
#pragma once

#include <string>
#include <vector>

#include "base/audio_options.h"
#include "settings/settings.h"

namespace harkwell::audio {
class AudioEngine;
class EffectsModule;
}  // namespace harkwell::audio

namespace harkwell {

class PlayerCommands;

class StackOptions final {
 public:
  StackOptions(Settings& settings, audio::AudioEngine& engine, audio::EffectsModule& effects, PlayerCommands& player);

  std::vector<OutputDeviceChoice> OutputDevices();
  int CurrentOutputDevice();
  void ApplyChangedOptions(const Settings& before, int chosenDevice);
  bool LoadImpulseResponse(const std::string& path);

 private:
  void ApplyOutputDevice(const Settings& before, int chosenDevice);
  void ApplyEffectSwitches();

  Settings& settings_;
  audio::AudioEngine& engine_;
  audio::EffectsModule& effects_;
  PlayerCommands& player_;
};

}  // namespace harkwell
