// The cycle commands: selection, stepping with the per-parameter rules
// (volume step, semitone rate, wrapping rotation and 3D switches), limits,
// the live-stream refusal and the stream-effect toggles.
#include "audio/cycle/effect_cycle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "audio/cycle/effect_announcement.h"
#include "audio/effects/effect_parameters.h"
#include "i18n/localize.h"

namespace harkwell::audio {

namespace {
namespace ep = effect_parameter;

constexpr double kMinimumVolumeStep = 0.01;
constexpr double kMaximumVolumeStep = 0.25;

// The reverb parameters each algorithm owns, as [first, last].
bool BelongsToReverbAlgorithm(int id, int algorithm) {
  // Algorithm 0 (Off), or any number other than 1 to 3, owns no parameters, so the reverb drops
  // out of the cycle.
  switch (algorithm) {
    case 1: return id >= ep::kReverbMix && id <= ep::kReverbDamp;
    case 2: return id >= ep::kDx8ReverbTime && id <= ep::kDx8ReverbMix;
    case 3: return id >= ep::kI3dl2Room && id <= ep::kI3dl2Density;
    default: return false;
  }
}

// Wraps `value` into [minimum, maximum] by whole periods.
float Wrap(float value, float minimum, float maximum, float period) {
  // A non-finite value or a non-positive period is returned unchanged, which also keeps the loops
  // below from running forever.
  if (!std::isfinite(value) || period <= 0.0f) return value;
  while (value > maximum) value -= period;
  while (value < minimum) value += period;
  return value;
}

// Indexed by the stream effect index 0 to 3, the same index that ToggleStreamEffect receives.
constexpr std::array<const char*, kStreamEffectCount> kStreamEffectNames{"Volume", "Pitch", "Tempo", "Rate"};
}  // namespace

// Stream rows are tested by their id, and reverb rows by the current algorithm. The group of any
// other row is used as its DSP effect number.
std::vector<int> BuildCycleList(const EffectState& state) {
  std::vector<int> list;
  for (const EffectParameterInfo& row : EffectParameterTable()) {
    bool included = false;
    if (row.group == EffectGroup::kStream) {
      included = state.IsStreamEffectEnabled(row.id);
    } else if (row.group == EffectGroup::kReverb) {
      included = BelongsToReverbAlgorithm(row.id, state.ReverbAlgorithm());
    } else {
      included = state.IsDspEnabled(static_cast<int>(row.group));
    }
    if (included) list.push_back(row.id);
  }
  return list;
}

bool EffectCycle::HandleCommand(int command) {
  namespace ec = effect_command;
  switch (command) {
    case ec::kPreviousEffect: CycleEffect(-1); return true;
    case ec::kNextEffect: CycleEffect(+1); return true;
    case ec::kIncreaseEffect: AdjustEffect(+1); return true;
    case ec::kDecreaseEffect: AdjustEffect(-1); return true;
    case ec::kResetEffect: ResetEffect(); return true;
    case ec::kEffectMinimum: EffectToMinimum(); return true;
    case ec::kEffectMaximum: EffectToMaximum(); return true;
    default: break;
  }
  // The four toggle commands 240 to 243 map to stream effect indexes 0 to 3.
  if (command >= ec::kToggleVolume && command <= ec::kToggleRate) {
    ToggleStreamEffect(command - ec::kToggleVolume);
    return true;
  }
  return false;
}

void EffectCycle::CycleEffect(int direction) {
  const std::vector<int> list = BuildCycleList(state_);
  if (list.empty()) {
    state_.Speak(Localize("No parameters available"), true);
    return;
  }
  const auto found = std::find(list.begin(), list.end(), selected_);
  // A selection that is missing from the list restarts at the first entry. With [a, b, c] and c
  // selected, +1 clamps index 3 to 2, so c is announced again.
  int index = 0;
  if (found != list.end()) {
    // No wrap-around: the ends of the list are felt as a repeated announcement.
    const int last = static_cast<int>(list.size()) - 1;
    index = std::clamp(static_cast<int>(found - list.begin()) + (direction < 0 ? -1 : 1), 0, last);
  }
  selected_ = list[static_cast<std::size_t>(index)];
  AnnounceEffect();
}

bool EffectCycle::CheckSelection() {
  const std::vector<int> list = BuildCycleList(state_);
  if (list.empty()) return false;
  // Without this, a parameter whose effect was switched off could still be adjusted.
  if (std::find(list.begin(), list.end(), selected_) == list.end()) selected_ = list.front();
  return true;
}

bool EffectCycle::RefusedForLiveStream() const {
  // Only tempo and rate are refused. Volume and pitch still work on a live stream.
  if (selected_ != ep::kTempo && selected_ != ep::kRate) return false;
  if (!state_.IsLiveStream()) return false;
  state_.Speak(Localize("Not available for live streams"), true);
  return true;
}

float EffectCycle::SteppedValue(int direction) const {
  const EffectParameterInfo& row = *FindEffectParameter(selected_);
  const float value = state_.GetEffectParameter(selected_);
  const bool up = direction > 0;
  // In semitone mode, rate 1.0 goes up to about 1.0595 and back down to 1.0. The volume step and
  // the wrapping below do not apply to this path.
  if (selected_ == ep::kRate && state_.settings().rateStepMode == 1) {
    return up ? value * kSemitoneRatio : value / kSemitoneRatio;
  }
  float step = row.step;
  if (selected_ == ep::kVolume) {
    step = static_cast<float>(std::clamp(state_.settings().volumeStep, kMinimumVolumeStep, kMaximumVolumeStep));
  }
  const float stepped = up ? value + step : value - step;
  // Rotation wraps over its full span, so stepping past the maximum comes back in near the minimum
  // instead of stopping there.
  if (selected_ == ep::k3dRotation) return Wrap(stepped, row.minimum, row.maximum, row.maximum - row.minimum);
  // The two 3D switches wrap with a period of two steps, so either key flips them.
  if (selected_ == ep::k3dMode || selected_ == ep::k3dRearSpeaker) {
    // With minimum 0, maximum 1 and step 1, the period is 2. Then 1 + 1 = 2 wraps to 0, and 0 - 1
    // = -1 wraps to 1.
    return Wrap(stepped, row.minimum, row.maximum, row.maximum - row.minimum + row.step);
  }
  return stepped;  // SetEffectParameter clamps everything else
}

void EffectCycle::AdjustEffect(int direction) {
  if (!CheckSelection() || RefusedForLiveStream()) return;
  state_.SetEffectParameter(selected_, SteppedValue(direction));
  AnnounceEffect();
}

void EffectCycle::SetToLimit(Target target) {
  if (!CheckSelection() || RefusedForLiveStream()) return;
  const EffectParameterInfo& row = *FindEffectParameter(selected_);
  float value = row.defaultValue;
  if (target == Target::kMinimum) value = row.minimum;
  // The maximum comes from EffectParameterMaximum, so it depends on the allowAmplify setting. The
  // minimum and default are read straight from the table.
  if (target == Target::kMaximum) value = EffectParameterMaximum(selected_, state_.settings().allowAmplify);
  state_.SetEffectParameter(selected_, value);
  AnnounceEffect();
}

void EffectCycle::ResetEffect() { SetToLimit(Target::kDefault); }
void EffectCycle::EffectToMinimum() { SetToLimit(Target::kMinimum); }
void EffectCycle::EffectToMaximum() { SetToLimit(Target::kMaximum); }

void EffectCycle::ToggleStreamEffect(int index) {
  if (index < 0 || index >= kStreamEffectCount) return;
  // The new state is the opposite of the current one. The announcement is spoken even when effect
  // announcements are off.
  const bool enabled = !state_.IsStreamEffectEnabled(index);
  state_.SetStreamEffectEnabled(index, enabled);
  // The selection stays; the next command checks it against the new list.
  state_.Speak(std::string(kStreamEffectNames[static_cast<std::size_t>(index)]) + (enabled ? " enabled" : " disabled"),
               true);
}

void EffectCycle::AnnounceEffect() const {
  // The speakEffect setting silences every announcement made through this method, including those
  // for selection, steps and limits.
  if (!state_.settings().speakEffect) return;
  state_.Speak(FormatEffectAnnouncement(selected_, state_.GetEffectParameter(selected_)), true);
}

}  // namespace harkwell::audio
