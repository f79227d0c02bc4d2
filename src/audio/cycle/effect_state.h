// The current effect state behind the cycle and the presets: parameter values,
// stream-effect and DSP switches, the reverb algorithm. Every change is stored
// in the settings record and then handed to a hook, so nothing here touches audio.
#pragma once

#include <functional>
#include <string_view>

#include "settings/settings.h"

namespace harkwell::audio {

inline constexpr int kDspEffectCount = 8;      // 0 reverb, 1..7 the others
inline constexpr int kReverbAlgorithmCount = 4;  // 0 off, 1 Freeverb, 2 DX8, 3 I3DL2

// What the rest of the program supplies. Every hook may be empty.
struct EffectHooks {
  // Called after a parameter was clamped and stored (the chain pushes it to
  // the sound; the engine applies volume, pitch, tempo and rate).
  std::function<void(int id, float value)> applyParameter;
  // Called after DSP effect 1..7 was switched.
  std::function<void(int effect, bool enabled)> applyDspSwitch;
  // Called after the reverb algorithm was stored (0..3).
  std::function<void(int algorithm)> applyReverbAlgorithm;
  // True while the item playing is a live stream (its length is unknown).
  std::function<bool()> isLiveStream;
  // Announcement output; the program-wide Speak when empty.
  std::function<void(std::string_view text, bool interrupt)> speak;
};

class EffectState {
 public:
  explicit EffectState(Settings& settings, EffectHooks hooks = {});

  // Ids 0..3 from the settings record, 4..37 from the DSP values (their
  // default until set); any other id gives 0.
  float GetEffectParameter(int id) const;
  // Clamps (the volume's maximum follows AllowAmplify), stores and applies.
  // False, with nothing changed, for an id outside the table.
  bool SetEffectParameter(int id, float value);

  bool IsStreamEffectEnabled(int index) const;  // 0 volume .. 3 rate
  void SetStreamEffectEnabled(int index, bool enabled);

  // Effect 0 is the reverb: on while an algorithm is chosen.
  bool IsDspEnabled(int effect) const;
  // Effects 1..7; other numbers are ignored.
  void SetDspEnabled(int effect, bool enabled);

  int ReverbAlgorithm() const { return settings_.reverbAlgorithm; }
  // Clamped to 0..3.
  void SetReverbAlgorithm(int algorithm);

  bool IsLiveStream() const;
  void Speak(std::string_view text, bool interrupt) const;

  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

 private:
  // The settings member that holds DSP switch 1..7, or nullptr.
  static bool Settings::*DspSwitch(int effect);

  Settings& settings_;
  EffectHooks hooks_;
};

}  // namespace harkwell::audio
