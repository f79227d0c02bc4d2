// The DX8-style reverb: a diffuser per side feeding the eight-line network;
// channel pairs share one network, a lone channel runs through it as mono.
#include "audio/effects/dx8_reverb.h"

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {
namespace {

// Each diffuser is prepared with its own four delay times in milliseconds; the left and right
// lists differ.
constexpr std::array<float, 4> kLeftDiffusionMs{4.77f, 3.59f, 12.73f, 9.31f};
constexpr std::array<float, 4> kRightDiffusionMs{4.97f, 3.71f, 12.11f, 9.83f};
// Passed as the diffusion coefficient to every diffuser call.
constexpr float kDiffusion = 0.6f;

}  // namespace

// The input gain starts at 0 dB because it has no table entry. It can only be changed through
// SetParameters.
Dx8Reverb::Dx8Reverb()
    : inputGainDb_(0.0f),
      reverbMixDb_(EffectParameterDefault(effect_parameter::kDx8ReverbMix)),
      reverbTimeMs_(EffectParameterDefault(effect_parameter::kDx8ReverbTime)),
      highFrequencyRatio_(EffectParameterDefault(effect_parameter::kDx8HfRatio)) {}

// Each field is clamped into its documented range, and a NaN keeps the value in force.
void Dx8Reverb::SetParameters(const Dx8ReverbParameters& p) {
  const Dx8ReverbParameters now = Parameters();
  inputGainDb_.store(ClampOr(p.inputGainDb, -96.0f, 0.0f, now.inputGainDb),
                     std::memory_order_relaxed);
  reverbMixDb_.store(ClampOr(p.reverbMixDb, -96.0f, 0.0f, now.reverbMixDb),
                     std::memory_order_relaxed);
  reverbTimeMs_.store(ClampOr(p.reverbTimeMs, 0.001f, 3000.0f, now.reverbTimeMs),
                      std::memory_order_relaxed);
  highFrequencyRatio_.store(ClampOr(p.highFrequencyRatio, 0.001f, 0.999f, now.highFrequencyRatio),
                            std::memory_order_relaxed);
}

Dx8ReverbParameters Dx8Reverb::Parameters() const {
  return {LoadRelaxed(inputGainDb_), LoadRelaxed(reverbMixDb_), LoadRelaxed(reverbTimeMs_),
          LoadRelaxed(highFrequencyRatio_)};
}

// Only reverb time, HF ratio and reverb mix are reachable by id. Other ids return false unchanged.
bool Dx8Reverb::SetTableParameter(int id, float value) {
  Dx8ReverbParameters record = Parameters();
  const float clamped = ClampEffectParameter(id, value);
  switch (id) {
    case effect_parameter::kDx8ReverbTime: record.reverbTimeMs = clamped; break;
    case effect_parameter::kDx8HfRatio: record.highFrequencyRatio = clamped; break;
    case effect_parameter::kDx8ReverbMix: record.reverbMixDb = clamped; break;
    default: return false;
  }
  SetParameters(record);
  return true;
}

bool Dx8Reverb::Prepare(int sampleRateHz, int channels) {
  // Emptied first, so a refused format leaves no pairs and channels_ at 0, and Process then
  // returns at once.
  pairs_.clear();
  channels_ = 0;
  if (!IsSupportedEffectFormat(sampleRateHz, channels)) return false;
  // One network per channel pair, rounded up. For example, five channels give three pairs, the
  // last holding a lone channel.
  pairs_.resize(static_cast<std::size_t>((channels + 1) / 2));
  for (Pair& pair : pairs_) {
    pair.leftDiffuser.Prepare(sampleRateHz, kLeftDiffusionMs);
    pair.rightDiffuser.Prepare(sampleRateHz, kRightDiffusionMs);
    pair.network.Prepare(sampleRateHz, 1.0f);
  }
  sampleRateHz_ = sampleRateHz;
  rampFrames_ = RampFrames(sampleRateHz);
  channels_ = channels;
  Reset();
  return true;
}

void Dx8Reverb::Reset() {
  for (Pair& pair : pairs_) {
    pair.leftDiffuser.Clear();
    pair.rightDiffuser.Clear();
    pair.network.Clear();
  }
  // Tails are cleared and both gains jump to the current settings, so the first block after a
  // reset does not ramp.
  inputGain_.Reset(DecibelsToGain(LoadRelaxed(inputGainDb_)));
  mixGain_.Reset(DecibelsToGain(LoadRelaxed(reverbMixDb_)));
}

void Dx8Reverb::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  ScopedDenormalFlush flushDenormals;
  const Dx8ReverbParameters p = Parameters();
  inputGain_.SetTarget(DecibelsToGain(p.inputGainDb), rampFrames_);
  mixGain_.SetTarget(DecibelsToGain(p.reverbMixDb), rampFrames_);
  // Network targets are refreshed once per block. They take the reverb time in seconds, the HF
  // ratio and half the sample rate as the top of the band.
  for (Pair& pair : pairs_)
    pair.network.SetBlockTargets(p.reverbTimeMs / 1000.0f, p.highFrequencyRatio,
                                 static_cast<float>(sampleRateHz_) / 2.0f, 1.0f);
  const auto channelCount = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float inputGain = inputGain_.Next();
    const float mix = mixGain_.Next();
    float* sample = interleaved + frame * channelCount;
    for (std::size_t pairIndex = 0; pairIndex < pairs_.size(); ++pairIndex) {
      Pair& pair = pairs_[pairIndex];
      const std::size_t left = 2 * pairIndex;
      // The last channel of an odd count has no partner: its signal feeds both diffusers, and only
      // its left output is kept.
      const bool hasRight = left + 1 < channelCount;
      const float inLeft = sample[left] * inputGain;
      const float inRight = hasRight ? sample[left + 1] * inputGain : inLeft;
      float wetLeft = 0.0f;
      float wetRight = 0.0f;
      pair.network.Process(pair.leftDiffuser.Process(inLeft, kDiffusion),
                           pair.rightDiffuser.Process(inRight, kDiffusion), wetLeft, wetRight);
      // The input gain applies to the dry path as well. A -10 dB mix adds the wet signal at about
      // 0.316.
      sample[left] = inLeft + mix * wetLeft;
      if (hasRight) sample[left + 1] = inRight + mix * wetRight;
    }
  }
}

}  // namespace harkwell::audio
