// Stereo echo: one delay line per channel with feedback. In stereo mode each
// channel of a pair echoes into its neighbour (a ping-pong echo); a lone
// channel echoes into itself.
#pragma once

#include <atomic>
#include <vector>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"

namespace harkwell::audio {

struct EchoParameters {
  float dryMix = 0.7f;        // -2..2, gain of the untouched signal
  float wetMix = 0.3f;        // -2..2, gain of the echoes
  float feedback = 0.4f;      // -0.99..0.99, level of each repeat against the one before
  float delaySeconds = 0.3f;  // kMinimumDelaySeconds..kMaximumDelaySeconds
  bool stereo = true;         // channels of a pair echo into each other
};

// The record for the table's delay (ms), feedback (%) and mix (%):
// dry = 1 - mix/100, wet = mix/100, feedback = %/100, delay = ms/1000.
EchoParameters EchoParametersFromTable(float delayMs, float feedbackPercent, float mixPercent);

class Echo final : public EffectProcessor {
 public:
  static constexpr float kMinimumDelaySeconds = 0.001f;
  static constexpr float kMaximumDelaySeconds = 2.0f;  // the table's longest delay
  // Feedback of magnitude 1 or more would never die away (or grow without bound).
  static constexpr float kMaximumFeedback = 0.99f;

  Echo();

  void SetParameters(const EchoParameters& parameters);
  EchoParameters Parameters() const;

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  // Echo Delay, Echo Feedback and Echo Mix.
  bool SetTableParameter(int id, float value) override;

 private:
  void UpdateTargets();
  float ReadDelayed(std::size_t channel, std::size_t delayFrames) const;

  std::atomic<float> dryMix_, wetMix_, feedback_, delaySeconds_;
  std::atomic<bool> stereo_;
  std::vector<float> ring_;  // interleaved frames, ringFrames_ long
  std::size_t ringFrames_ = 0;
  std::size_t writeFrame_ = 0;
  // A delay change crossfades from the old read position to the new one.
  std::size_t delayFrames_ = 1;
  std::size_t previousDelayFrames_ = 1;
  LinearSmoother crossfade_;
  LinearSmoother dryGain_, wetGain_, feedbackGain_;
  int sampleRateHz_ = 0;
  int rampFrames_ = 1;
  int channels_ = 0;
  float tableDelayMs_, tableFeedbackPercent_, tableMixPercent_;
};

}  // namespace harkwell::audio
