// The echo: reads each channel's (or its neighbour's) signal one delay ago,
// mixes it to the output and writes input + feedback × echo back into the line.
#include "audio/effects/echo.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {

// No clamping here, since SetParameters does that. For example, 50 ms, 40% feedback and 30% mix
// give dry 0.7, wet 0.3, feedback 0.4 and delay 0.05 s.
EchoParameters EchoParametersFromTable(float delayMs, float feedbackPercent, float mixPercent) {
  EchoParameters parameters;
  parameters.dryMix = 1.0f - mixPercent / 100.0f;
  parameters.wetMix = mixPercent / 100.0f;
  parameters.feedback = feedbackPercent / 100.0f;
  parameters.delaySeconds = delayMs / 1000.0f;
  return parameters;
}

// Stereo (cross-fed) echo is on by default, and the table fields start at their defaults. The
// atomics are derived from those three fields.
Echo::Echo()
    : stereo_(true),
      tableDelayMs_(EffectParameterDefault(effect_parameter::kEchoDelay)),
      tableFeedbackPercent_(EffectParameterDefault(effect_parameter::kEchoFeedback)),
      tableMixPercent_(EffectParameterDefault(effect_parameter::kEchoMix)) {
  const EchoParameters defaults =
      EchoParametersFromTable(tableDelayMs_, tableFeedbackPercent_, tableMixPercent_);
  dryMix_ = defaults.dryMix;
  wetMix_ = defaults.wetMix;
  feedback_ = defaults.feedback;
  delaySeconds_ = defaults.delaySeconds;
}

// The mixes are clamped to ±2 and the feedback to ±kMaximumFeedback. A NaN keeps the value in
// force, and stereo is taken as given.
void Echo::SetParameters(const EchoParameters& p) {
  const EchoParameters now = Parameters();
  dryMix_.store(ClampOr(p.dryMix, -2.0f, 2.0f, now.dryMix), std::memory_order_relaxed);
  wetMix_.store(ClampOr(p.wetMix, -2.0f, 2.0f, now.wetMix), std::memory_order_relaxed);
  feedback_.store(ClampOr(p.feedback, -kMaximumFeedback, kMaximumFeedback, now.feedback),
                  std::memory_order_relaxed);
  delaySeconds_.store(
      ClampOr(p.delaySeconds, kMinimumDelaySeconds, kMaximumDelaySeconds, now.delaySeconds),
      std::memory_order_relaxed);
  stereo_.store(p.stereo, std::memory_order_relaxed);
}

EchoParameters Echo::Parameters() const {
  return {LoadRelaxed(dryMix_), LoadRelaxed(wetMix_), LoadRelaxed(feedback_),
          LoadRelaxed(delaySeconds_), stereo_.load(std::memory_order_relaxed)};
}

// The last table values are kept, so every table call rebuilds the whole record from all three.
// This overwrites any dry, wet, feedback or delay values set through SetParameters, keeping only
// the stereo flag.
bool Echo::SetTableParameter(int id, float value) {
  const float clamped = ClampEffectParameter(id, value);
  if (id == effect_parameter::kEchoDelay) {
    tableDelayMs_ = clamped;
  } else if (id == effect_parameter::kEchoFeedback) {
    tableFeedbackPercent_ = clamped;
  } else if (id == effect_parameter::kEchoMix) {
    tableMixPercent_ = clamped;
  } else {
    return false;
  }
  EchoParameters record =
      EchoParametersFromTable(tableDelayMs_, tableFeedbackPercent_, tableMixPercent_);
  record.stereo = stereo_.load(std::memory_order_relaxed);
  SetParameters(record);
  return true;
}

bool Echo::Prepare(int sampleRateHz, int channels) {
  ring_.clear();
  // Cleared first, so a refused format makes Process a pass-through.
  channels_ = 0;
  if (!IsSupportedEffectFormat(sampleRateHz, channels)) return false;
  sampleRateHz_ = sampleRateHz;
  // Room for the longest delay plus two frames, so a delay clamped to ringFrames_ - 1 always
  // indexes inside the line.
  ringFrames_ =
      static_cast<std::size_t>(std::ceil(double{kMaximumDelaySeconds} * sampleRateHz)) + 2;
  ring_.assign(ringFrames_ * static_cast<std::size_t>(channels), 0.0f);
  channels_ = channels;
  rampFrames_ = RampFrames(sampleRateHz);
  Reset();
  return true;
}

void Echo::Reset() {
  std::fill(ring_.begin(), ring_.end(), 0.0f);
  writeFrame_ = 0;
  UpdateTargets();
  // Both delays are set straight to the current setting, and the crossfade is marked finished.
  // This cancels any crossfade that UpdateTargets might just have started, so a reset never fades.
  delayFrames_ = previousDelayFrames_ = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::lround(double{LoadRelaxed(delaySeconds_)} * sampleRateHz_)));
  crossfade_.Reset(1.0f);
  // Gains snap to the targets just set, without ramping.
  for (LinearSmoother* s : {&dryGain_, &wetGain_, &feedbackGain_}) s->Reset(s->Target());
}

void Echo::UpdateTargets() {
  dryGain_.SetTarget(LoadRelaxed(dryMix_), rampFrames_);
  wetGain_.SetTarget(LoadRelaxed(wetMix_), rampFrames_);
  feedbackGain_.SetTarget(LoadRelaxed(feedback_), rampFrames_);
  // A new delay waits until the running crossfade has finished.
  if (crossfade_.IsRamping()) return;
  // Rounded to whole frames: 0.05 s at 48000 Hz is 2400 frames. The minimum of 1 keeps the read
  // from landing on the frame being written.
  const auto wanted = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::lround(double{LoadRelaxed(delaySeconds_)} * sampleRateHz_)), 1,
      ringFrames_ - 1);
  if (wanted == delayFrames_) return;
  // The old delay is read alongside the new one while the crossfade runs from 0 to 1 over the
  // ramp, so a delay change does not click.
  previousDelayFrames_ = delayFrames_;
  delayFrames_ = wanted;
  crossfade_.Reset(0.0f);
  crossfade_.SetTarget(1.0f, rampFrames_);
}

float Echo::ReadDelayed(std::size_t channel, std::size_t delayFrames) const {
  // Adding ringFrames_ before subtracting keeps the unsigned index from wrapping below zero. With
  // writeFrame_ 3, ring 100 and delay 5, the read frame is 98.
  const std::size_t frame = (writeFrame_ + ringFrames_ - delayFrames) % ringFrames_;
  return ring_[frame * static_cast<std::size_t>(channels_) + channel];
}

void Echo::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  ScopedDenormalFlush flushDenormals;
  UpdateTargets();
  const auto channelCount = static_cast<std::size_t>(channels);
  const bool stereo = stereo_.load(std::memory_order_relaxed);
  // All delayed values for a frame are read before any output is written, because a channel may
  // use its partner's echo.
  std::array<float, kMaxEffectChannels> delayed{};
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float fade = crossfade_.Next();
    for (std::size_t c = 0; c < channelCount; ++c) {
      delayed[c] = ReadDelayed(c, delayFrames_);
      if (fade < 1.0f)
        delayed[c] = fade * delayed[c] + (1.0f - fade) * ReadDelayed(c, previousDelayFrames_);
    }
    const float dry = dryGain_.Next();
    const float wet = wetGain_.Next();
    const float feedback = feedbackGain_.Next();
    float* sample = interleaved + frame * channelCount;
    float* line = ring_.data() + writeFrame_ * channelCount;
    for (std::size_t c = 0; c < channelCount; ++c) {
      // Pairs are (0, 1), (2, 3) ...; a last odd channel is its own partner.
      const std::size_t partner = (c ^ 1U) < channelCount ? (c ^ 1U) : c;
      // In stereo mode each channel hears and feeds back its partner's echo, so the echo
      // alternates between the pair.
      const float echo = delayed[stereo ? partner : c];
      const float input = sample[c];
      sample[c] = dry * input + wet * echo;
      // The line holds the clean input plus the scaled echo, so each repeat is multiplied by the
      // feedback once more.
      line[c] = input + feedback * echo;
    }
    // The write position wraps at the end of the ring.
    if (++writeFrame_ == ringFrames_) writeFrame_ = 0;
  }
}

}  // namespace harkwell::audio
