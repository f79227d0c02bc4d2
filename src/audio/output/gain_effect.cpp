// The gain effect: reads its record once per block and moves linearly from the
// gain in force to the new one across the ramp.
#include "audio/output/gain_effect.h"

#include <algorithm>
#include <cmath>

namespace harkwell::audio {

GainEffect::GainEffect(GainParameters initial)
    : parameters_(initial), currentGain_(initial.gain), rampTarget_(initial.gain) {}

void GainEffect::SetParameters(const GainParameters& parameters) {
  if (!std::isfinite(parameters.gain) || parameters.gain < 0.0f) return;
  parameters_.Set(parameters);
}

bool GainEffect::Prepare(int sampleRateHz, int channels) {
  if (sampleRateHz <= 0 || channels <= 0) return false;
  rampFrames_ = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRateHz / 50));
  return true;
}

void GainEffect::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  const float target = parameters_.Latest().gain;
  if (target != rampTarget_) {
    // A constant step from the gain in force, fixed when the target changes,
    // so the ramp takes the same time whatever the block sizes.
    rampTarget_ = target;
    rampStep_ = (target - currentGain_) / static_cast<float>(rampFrames_);
  }
  const auto count = static_cast<std::size_t>(channels);
  for (std::size_t f = 0; f < frames; ++f) {
    if (currentGain_ != rampTarget_) {
      const bool arrives = std::abs(rampTarget_ - currentGain_) <= std::abs(rampStep_);
      currentGain_ = arrives ? rampTarget_ : currentGain_ + rampStep_;
    }
    for (std::size_t c = 0; c < count; ++c) interleaved[f * count + c] *= currentGain_;
  }
}

}  // namespace harkwell::audio
