// The effect cycle: the keys that walk through the enabled effect parameters,
// raise, lower, reset and limit the selected one, and switch the stream
// effects in and out of the cycle, each action spoken.
#pragma once

#include <vector>

#include "audio/cycle/effect_state.h"

namespace harkwell::audio {

// Command numbers of the cycle keys.
namespace effect_command {
inline constexpr int kPreviousEffect = 230;  // "["
inline constexpr int kNextEffect = 231;      // "]"
inline constexpr int kIncreaseEffect = 232;  // Up
inline constexpr int kDecreaseEffect = 233;  // Down
inline constexpr int kResetEffect = 234;     // Backspace
inline constexpr int kEffectMinimum = 235;   // Ctrl+Home
inline constexpr int kEffectMaximum = 236;   // Ctrl+End
inline constexpr int kToggleVolume = 240;    // Ctrl+1 .. Ctrl+4: 240..243
inline constexpr int kToggleRate = 243;
}  // namespace effect_command

// Rate steps in semitone mode multiply or divide by the twelfth root of 2.
inline constexpr float kSemitoneRatio = 1.0594631f;

// The enabled parameters in table order: switched-on stream effects, the
// parameters of the chosen reverb algorithm, those of switched-on DSP effects.
std::vector<int> BuildCycleList(const EffectState& state);

class EffectCycle {
 public:
  explicit EffectCycle(EffectState& state) : state_(state) {}

  // Runs one of the commands above; false for any other number.
  bool HandleCommand(int command);

  void CycleEffect(int direction);
  void AdjustEffect(int direction);
  void ResetEffect();
  void EffectToMinimum();
  void EffectToMaximum();
  void ToggleStreamEffect(int index);
  // Speaks the selected parameter when effect announcements are on.
  void AnnounceEffect() const;

  // Not saved: every run starts on the volume.
  int SelectedParameter() const { return selected_; }

 private:
  enum class Target { kDefault, kMinimum, kMaximum };

  // Re-selects the first entry when the selection left the list; false when
  // the list is empty.
  bool CheckSelection();
  // Speaks the refusal and returns true for tempo or rate on a live stream.
  bool RefusedForLiveStream() const;
  float SteppedValue(int direction) const;
  void SetToLimit(Target target);

  EffectState& state_;
  int selected_ = 0;
};

}  // namespace harkwell::audio
