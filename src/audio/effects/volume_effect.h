// A plain volume effect (one gain factor on every channel); the equaliser's
// preamp is one, set from the table in dB.
#pragma once

#include <atomic>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"

namespace harkwell::audio {

struct VolumeParameters {
  float volume = 1.0f;  // linear factor, 0..kMaximumVolume
};

class VolumeEffect final : public EffectProcessor {
 public:
  static constexpr float kMaximumVolume = 100.0f;  // +40 dB

  VolumeEffect();

  void SetParameters(const VolumeParameters& parameters);
  VolumeParameters Parameters() const;

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  // The preamp row: factor = 10^(dB / 20).
  bool SetTableParameter(int id, float value) override;

 private:
  std::atomic<float> volume_;
  LinearSmoother gain_;
  int rampFrames_ = 1;
  int channels_ = 0;
};

}  // namespace harkwell::audio
