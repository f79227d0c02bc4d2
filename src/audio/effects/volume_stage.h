// The volume stage at the end of the DSP chain: gain = volume² (0 when
// muted); a volume of exactly 1.0 leaves the samples untouched. No clipping.
#pragma once

#include <atomic>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"

namespace harkwell::audio {

class VolumeStage final : public EffectProcessor {
 public:
  VolumeStage();

  // Volume factor (1 = 100 %), clamped to the table's 0..4; the caller limits
  // it further when amplification is not allowed.
  void SetVolume(float factor);
  float Volume() const { return LoadRelaxed(volume_); }
  void SetMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }
  bool Muted() const { return muted_.load(std::memory_order_relaxed); }

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  bool SetTableParameter(int id, float value) override;  // the volume row

 private:
  float TargetGain() const;

  std::atomic<float> volume_;
  std::atomic<bool> muted_{false};
  LinearSmoother gain_;
  int rampFrames_ = 1;
  int channels_ = 0;
};

}  // namespace harkwell::audio
