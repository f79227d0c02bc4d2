// Storing effect values and switches in the settings record and handing each
// change to the hooks the engine and the DSP chain provide.
#include "audio/cycle/effect_state.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "audio/effects/effect_parameters.h"
#include "speech/speak.h"

namespace harkwell::audio {

namespace {
namespace ep = effect_parameter;

// Maps a DSP parameter id to its index in dspParameters, so the id kFirstDspParameter lands in
// slot 0; callers check that the id is a DSP id before using the slot.
std::size_t DspSlot(int id) { return static_cast<std::size_t>(id - kFirstDspParameter); }
}  // namespace

EffectState::EffectState(Settings& settings, EffectHooks hooks) : settings_(settings), hooks_(std::move(hooks)) {}

// Volume, pitch, tempo and rate each have their own settings field; every other id reads its
// optional DSP slot.
float EffectState::GetEffectParameter(int id) const {
  switch (id) {
    case ep::kVolume: return static_cast<float>(settings_.volume);
    case ep::kPitch: return static_cast<float>(settings_.pitchSemitones);
    case ep::kTempo: return static_cast<float>(settings_.tempoPercent);
    case ep::kRate: return static_cast<float>(settings_.rate);
    default: break;
  }
  // Ids below the first DSP id or at or past ep::kCount have no slot, so they read as 0 instead of
  // indexing the array.
  if (id < kFirstDspParameter || id >= ep::kCount) return 0.0f;
  const auto& stored = settings_.dspParameters[DspSlot(id)];
  // A DSP value never set reads as the table default, so a fresh settings record still reports
  // usable values.
  return stored ? static_cast<float>(*stored) : EffectParameterDefault(id);
}

// Unknown ids are rejected before anything is stored; the value is clamped first, with
// allowAmplify deciding the volume's ceiling.
bool EffectState::SetEffectParameter(int id, float value) {
  if (FindEffectParameter(id) == nullptr) return false;
  const float clamped = ClampEffectParameter(id, value, settings_.allowAmplify);
  switch (id) {
    case ep::kVolume: settings_.volume = clamped; break;
    case ep::kPitch: settings_.pitchSemitones = clamped; break;
    case ep::kTempo: settings_.tempoPercent = clamped; break;
    case ep::kRate: settings_.rate = clamped; break;
    default: settings_.dspParameters[DspSlot(id)] = clamped; break;
  }
  // The hook gets the clamped value after it was stored, so the sound and the settings record
  // always agree.
  if (hooks_.applyParameter) hooks_.applyParameter(id, clamped);
  return true;
}

bool EffectState::IsStreamEffectEnabled(int index) const {
  // An out-of-range index reads as off rather than touching the array.
  if (index < 0 || index >= kStreamEffectCount) return false;
  return settings_.streamEffectEnabled[static_cast<std::size_t>(index)];
}

// Stores only: unlike the other setters, no hook is called, and an out-of-range index is ignored.
void EffectState::SetStreamEffectEnabled(int index, bool enabled) {
  if (index < 0 || index >= kStreamEffectCount) return;
  settings_.streamEffectEnabled[static_cast<std::size_t>(index)] = enabled;
}

// One mapping from effect number to switch member, shared by reading and writing; reverb (0) has
// no switch because its state comes from the algorithm.
bool Settings::*EffectState::DspSwitch(int effect) {
  switch (effect) {
    case 1: return &Settings::echoEnabled;
    case 2: return &Settings::eqEnabled;
    case 3: return &Settings::compressorEnabled;
    case 4: return &Settings::stereoWidthEnabled;
    case 5: return &Settings::centerCancelEnabled;
    case 6: return &Settings::convolutionEnabled;
    case 7: return &Settings::spatialAudioEnabled;
    default: return nullptr;
  }
}

bool EffectState::IsDspEnabled(int effect) const {
  // The reverb counts as on for any chosen algorithm, e.g. 2 gives true and 0 gives false.
  if (effect == 0) return settings_.reverbAlgorithm > 0;
  bool Settings::*flag = DspSwitch(effect);
  return flag != nullptr && settings_.*flag;
}

void EffectState::SetDspEnabled(int effect, bool enabled) {
  bool Settings::*flag = DspSwitch(effect);
  // Effect 0 and numbers outside 1..7 change nothing and call no hook.
  if (flag == nullptr) return;
  settings_.*flag = enabled;
  if (hooks_.applyDspSwitch) hooks_.applyDspSwitch(effect, enabled);
}

void EffectState::SetReverbAlgorithm(int algorithm) {
  // Out-of-range choices are pulled to the ends, e.g. 7 becomes 3 and -1 becomes 0; the hook then
  // gets the stored value.
  settings_.reverbAlgorithm = std::clamp(algorithm, 0, kReverbAlgorithmCount - 1);
  if (hooks_.applyReverbAlgorithm) hooks_.applyReverbAlgorithm(settings_.reverbAlgorithm);
}

// Without a hook the item is never treated as live.
bool EffectState::IsLiveStream() const { return hooks_.isLiveStream && hooks_.isLiveStream(); }

// Uses the supplied hook when present, otherwise the program-wide Speak.
void EffectState::Speak(std::string_view text, bool interrupt) const {
  if (hooks_.speak) {
    hooks_.speak(text, interrupt);
  } else {
    harkwell::Speak(text, interrupt);
  }
}

}  // namespace harkwell::audio
