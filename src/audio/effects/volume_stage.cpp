// The volume stage: squares the volume factor for a perceptually even control
// and ramps every change (volume keys, mute) over a few milliseconds.
#include "audio/effects/volume_stage.h"

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {

// Reset sets the gain straight to the default's target, so nothing ramps before the first block.
VolumeStage::VolumeStage() : volume_(EffectParameterDefault(effect_parameter::kVolume)) { Reset(); }

void VolumeStage::SetVolume(float factor) {
  volume_.store(ClampEffectParameter(effect_parameter::kVolume, factor), std::memory_order_relaxed);
}

bool VolumeStage::SetTableParameter(int id, float value) {
  if (id != effect_parameter::kVolume) return false;
  SetVolume(value);
  return true;
}

bool VolumeStage::Prepare(int sampleRateHz, int channels) {
  const bool supported = IsSupportedEffectFormat(sampleRateHz, channels);
  channels_ = supported ? channels : 0;
  rampFrames_ = RampFrames(sampleRateHz);
  Reset();
  return supported;
}

void VolumeStage::Reset() { gain_.Reset(TargetGain()); }

// Squared: 0.5 gives 0.25 (about -12 dB), and the maximum of 4 gives 16; a mute wins over any
// volume.
float VolumeStage::TargetGain() const {
  if (Muted()) return 0.0f;
  const float volume = Volume();
  return volume * volume;
}

void VolumeStage::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  // Every call retargets the ramp, so a mute or volume change fades over rampFrames_ frames.
  gain_.SetTarget(TargetGain(), rampFrames_);
  // Only an idle gain of exactly 1 skips the block; when muted at volume 1 the target is 0 and the
  // block is processed.
  if (!gain_.IsRamping() && gain_.Current() == 1.0f) return;
  ApplySmoothedGain(interleaved, frames, channels, gain_);
}

}  // namespace harkwell::audio
