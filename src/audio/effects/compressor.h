// A feed-forward peak compressor with a hard knee: above the threshold the
// level rises only 1/ratio dB per dB. A peak detector falling with the release
// time sets the wanted reduction, which rises with the attack time; makeup
// gain follows. All channels share one detector so the stereo image stays put.
#pragma once

#include <atomic>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"

namespace harkwell::audio {

struct CompressorParameters {
  float gainDb = 0.0f;         // -60..60, makeup gain after compression
  float thresholdDb = -20.0f;  // -60..0, peak level where compression starts
  float ratio = 4.0f;          // 1..100
  float attackMs = 20.0f;      // 0.01..1000, time constant of a rising reduction
  float releaseMs = 200.0f;    // 0.01..5000, time constant of a falling reduction
};

// The static curve: the gain (dB) applied to a steady signal of `levelDb`
// peak level, makeup gain included.
float CompressorStaticGainDb(const CompressorParameters& parameters, float levelDb);

class Compressor final : public EffectProcessor {
 public:
  Compressor();

  void SetParameters(const CompressorParameters& parameters);
  CompressorParameters Parameters() const;

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  // Comp Threshold, Ratio, Attack, Release and Gain.
  bool SetTableParameter(int id, float value) override;

 private:
  std::atomic<float> gainDb_, thresholdDb_, ratio_, attackMs_, releaseMs_;
  float peakLevel_ = 0.0f;    // linear, jumps to a new peak, decays with the release
  float reductionDb_ = 0.0f;  // smoothed gain reduction, >= 0
  LinearSmoother makeupDb_;
  int sampleRateHz_ = 0;
  int rampFrames_ = 1;
  int channels_ = 0;
};

}  // namespace harkwell::audio
