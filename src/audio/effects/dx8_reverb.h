// A reverb with the parameters of the DirectX "Waves reverb": input gain and
// reverb mix in dB, reverb time in ms (the RT60 of the tail) and the ratio of
// the high-frequency reverb time to it. The output is the signal after the
// input gain plus the reverb at the mix level. "High frequency" is the top
// of the band: the tail darkens smoothly from low to high frequencies.
#pragma once

#include <atomic>
#include <vector>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"
#include "audio/effects/reverb_network.h"

namespace harkwell::audio {

struct Dx8ReverbParameters {
  float inputGainDb = 0.0f;         // -96..0
  float reverbMixDb = -10.0f;       // -96..0
  float reverbTimeMs = 1000.0f;     // 0.001..3000
  float highFrequencyRatio = 0.5f;  // 0.001..0.999
};

class Dx8Reverb final : public EffectProcessor {
 public:
  Dx8Reverb();

  void SetParameters(const Dx8ReverbParameters& parameters);
  Dx8ReverbParameters Parameters() const;

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  // DX8 Reverb Time, DX8 HF Ratio and DX8 Reverb Mix.
  bool SetTableParameter(int id, float value) override;

 private:
  struct Pair {
    AllPassDiffuser leftDiffuser, rightDiffuser;
    FeedbackDelayNetwork network;
  };

  std::atomic<float> inputGainDb_, reverbMixDb_, reverbTimeMs_, highFrequencyRatio_;
  std::vector<Pair> pairs_;
  LinearSmoother inputGain_, mixGain_;
  int sampleRateHz_ = 0;
  int rampFrames_ = 1;
  int channels_ = 0;
};

}  // namespace harkwell::audio
