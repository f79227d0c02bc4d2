// Stereo width: scales the side signal of a stereo stream (0 % = mono,
// 100 % = unchanged, 200 % = side doubled). Other channel counts pass unchanged.
#pragma once

#include <atomic>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"

namespace harkwell::audio {

class StereoWidth final : public EffectProcessor {
 public:
  StereoWidth();

  void SetWidthPercent(float percent);  // clamped to the table's 0..200
  float WidthPercent() const { return LoadRelaxed(widthPercent_); }

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  bool SetTableParameter(int id, float value) override;

 private:
  std::atomic<float> widthPercent_;
  LinearSmoother width_;
  int rampFrames_ = 1;
  int channels_ = 0;
};

}  // namespace harkwell::audio
