// The simplest effect with a parameter record: a gain factor, changed from the
// UI thread while playing and ramped over 20 ms so that a change never clicks.
#pragma once

#include "audio/output/parameter_record.h"
#include "audio/output/stream_effect.h"

namespace harkwell::audio {

struct GainParameters {
  float gain = 1.0f;  // amplitude factor, 0 and above
};

class GainEffect final : public StreamEffect {
 public:
  explicit GainEffect(GainParameters initial = {});

  // Any thread but the mixing thread. Negative or non-finite gains are ignored.
  void SetParameters(const GainParameters& parameters);
  GainParameters Parameters() const { return parameters_.Get(); }

  bool Prepare(int sampleRateHz, int channels) override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;

 private:
  ParameterRecord<GainParameters> parameters_;
  float currentGain_;
  float rampTarget_;
  float rampStep_ = 0.0f;
  std::size_t rampFrames_ = 1;
};

}  // namespace harkwell::audio
