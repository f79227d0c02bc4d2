// Stereo width: mid M = (L + R) / 2, side S = (L - R) / 2 × w, L' = M + S,
// R' = M - S, without clipping; width changes are ramped so they do not click.
#include "audio/effects/stereo_width.h"

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {

StereoWidth::StereoWidth() : widthPercent_(EffectParameterDefault(effect_parameter::kStereoWidth)) {
  Reset();
}

void StereoWidth::SetWidthPercent(float percent) {
  widthPercent_.store(ClampEffectParameter(effect_parameter::kStereoWidth, percent),
                      std::memory_order_relaxed);
}

bool StereoWidth::SetTableParameter(int id, float value) {
  if (id != effect_parameter::kStereoWidth) return false;
  SetWidthPercent(value);
  return true;
}

bool StereoWidth::Prepare(int sampleRateHz, int channels) {
  const bool supported = IsSupportedEffectFormat(sampleRateHz, channels);
  channels_ = supported ? channels : 0;
  rampFrames_ = RampFrames(sampleRateHz);
  Reset();
  return supported;
}

void StereoWidth::Reset() { width_.Reset(WidthPercent() / 100.0f); }

void StereoWidth::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ != 2 || channels != channels_ || interleaved == nullptr) return;
  width_.SetTarget(WidthPercent() / 100.0f, rampFrames_);
  // At exactly 100 % the formula is the identity: keep the samples bit-exact.
  if (!width_.IsRamping() && width_.Current() == 1.0f) return;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    float* sample = interleaved + 2 * frame;
    const float w = width_.Next();
    const float mid = (sample[0] + sample[1]) / 2.0f;
    const float side = (sample[0] - sample[1]) / 2.0f * w;
    sample[0] = mid + side;
    sample[1] = mid - side;
  }
}

}  // namespace harkwell::audio
