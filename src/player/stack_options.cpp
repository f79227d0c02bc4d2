// Options taken over by the engine, the effect chain and the player.
#include "player/stack_options.h"

#include "audio/chain/effects_module.h"
#include "audio/engine/audio_engine.h"
#include "audio/tempo/tempo_processor.h"
#include "player/player_commands.h"
#include "player/tempo_options.h"

namespace harkwell {
namespace {

// The settings record's switches of DSP effects 1..7, in effect order.
constexpr bool Settings::*kDspSwitches[] = {
    &Settings::echoEnabled,        &Settings::eqEnabled,           &Settings::compressorEnabled,
    &Settings::stereoWidthEnabled, &Settings::centerCancelEnabled, &Settings::convolutionEnabled,
    &Settings::spatialAudioEnabled,
};

}  // namespace

StackOptions::StackOptions(Settings& settings, audio::AudioEngine& engine, audio::EffectsModule& effects,
                           PlayerCommands& player)
    : settings_(settings), engine_(engine), effects_(effects), player_(player) {}

std::vector<OutputDeviceChoice> StackOptions::OutputDevices() {
  std::vector<OutputDeviceChoice> choices;
  for (const audio::OutputDevice& device : engine_.Output().Devices()) {
    if (device.enabled && device.number >= 1) choices.push_back({device.number, device.name});
  }
  return choices;
}

int StackOptions::CurrentOutputDevice() {
  if (engine_.DeviceNumber() >= 1) return engine_.DeviceNumber();
  for (const audio::OutputDevice& device : engine_.Output().Devices()) {
    if (device.enabled && device.isDefault) return device.number;
  }
  return engine_.DeviceNumber();
}

void StackOptions::ApplyChangedOptions(const Settings& before, int chosenDevice) {
  player_.RefreshTitle();
  ApplyOutputDevice(before, chosenDevice);
  if (!settings_.allowAmplify && settings_.volume > 1.0) player_.Player().SetVolume(1.0);
  ApplyEffectSwitches();
  audio::EffectChain& chain = effects_.Chain();
  chain.SetEqualizerFrequencies(static_cast<float>(settings_.eqBassFrequencyHz),
                                static_cast<float>(settings_.eqMidFrequencyHz),
                                static_cast<float>(settings_.eqTrebleFrequencyHz));
  chain.SetLegacyVolume(settings_.legacyVolume);
  audio::SetTempoSettings(TempoSettingsOf(settings_));
  engine_.RefreshStreamOptions();
  player_.RefreshStatus();
}

// A new device is switched to (and announced); a new buffer length or update
// period restarts the output on the same device. Either way what plays
// carries over.
void StackOptions::ApplyOutputDevice(const Settings& before, int chosenDevice) {
  if (chosenDevice >= 1 && chosenDevice != CurrentOutputDevice()) {
    engine_.SwitchToDevice(chosenDevice);
    return;
  }
  if (before.bufferSizeMs != settings_.bufferSizeMs || before.updatePeriodMs != settings_.updatePeriodMs) {
    engine_.SwitchDevice(engine_.DeviceNumber());
  }
}

// Only what differs from the chain is handed to it: setting the reverb
// again would take it off the stream and put it back.
void StackOptions::ApplyEffectSwitches() {
  audio::EffectChain& chain = effects_.Chain();
  audio::EffectState& state = effects_.State();
  if (chain.ReverbAlgorithm() != settings_.reverbAlgorithm) state.SetReverbAlgorithm(settings_.reverbAlgorithm);
  for (int effect = 1; effect < audio::dsp_effect::kCount; ++effect) {
    const bool wanted = settings_.*kDspSwitches[effect - 1];
    if (chain.IsDspEnabled(effect) != wanted) state.SetDspEnabled(effect, wanted);
  }
}

bool StackOptions::LoadImpulseResponse(const std::string& path) {
  if (!effects_.Chain().LoadImpulseResponse(path)) return false;
  settings_.convolutionImpulseResponse = path;
  return true;
}

}  // namespace harkwell
