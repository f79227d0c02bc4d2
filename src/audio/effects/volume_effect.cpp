// The volume effect: a smoothed gain factor applied to all channels.
#include "audio/effects/volume_effect.h"

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {

// Starts at the preamp row's default, converted from dB to a linear factor.
VolumeEffect::VolumeEffect()
    : volume_(DecibelsToGain(EffectParameterDefault(effect_parameter::kEqPreamp))) {
  Reset();
}

void VolumeEffect::SetParameters(const VolumeParameters& parameters) {
  // Limited to 0..kMaximumVolume; the stored volume is ClampOr's fallback.
  volume_.store(ClampOr(parameters.volume, 0.0f, kMaximumVolume, LoadRelaxed(volume_)),
                std::memory_order_relaxed);
}

VolumeParameters VolumeEffect::Parameters() const { return {LoadRelaxed(volume_)}; }

bool VolumeEffect::SetTableParameter(int id, float value) {
  if (id != effect_parameter::kEqPreamp) return false;
  // Clamped in dB to the preamp row's range, then converted: -6 dB gives about 0.501.
  SetParameters({DecibelsToGain(ClampEffectParameter(id, value))});
  return true;
}

bool VolumeEffect::Prepare(int sampleRateHz, int channels) {
  const bool supported = IsSupportedEffectFormat(sampleRateHz, channels);
  channels_ = supported ? channels : 0;
  rampFrames_ = RampFrames(sampleRateHz);
  Reset();
  return supported;
}

// Jumps the smoother to the stored volume without a ramp, so after Prepare the first block starts
// at the set level.
void VolumeEffect::Reset() { gain_.Reset(LoadRelaxed(volume_)); }

void VolumeEffect::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  gain_.SetTarget(LoadRelaxed(volume_), rampFrames_);
  // Not ramping and at exactly 1: the block stays bit-exact.
  if (!gain_.IsRamping() && gain_.Current() == 1.0f) return;
  ApplySmoothedGain(interleaved, frames, channels, gain_);
}

}  // namespace harkwell::audio
