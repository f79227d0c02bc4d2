// The compressor: per frame the peak over all channels feeds a peak detector
// that holds a steady tone's peak (so a tone meets the static curve exactly)
// and decays with the release time; the static curve gives the wanted
// reduction, reached with the attack time constant.
#include "audio/effects/compressor.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {
namespace {

// Quieter than this counts as silence for the detector (and keeps log10 finite).
constexpr float kFloorLevelDb = -200.0f;
// A falling reduction (a threshold raised at once) still glides this fast.
constexpr float kReductionReleaseMs = 10.0f;

// Hard-knee reduction in dB. Nothing happens at or below the threshold, and above it each dB over
// costs (1 - 1/ratio) dB. With threshold -20, ratio 4 and level -8, the level is 12 dB over,
// giving a reduction of 12 × 0.75 = 9 dB. A ratio of 1 gives no reduction at any level.
float ReductionDb(float thresholdDb, float ratio, float levelDb) {
  const float overDb = levelDb - thresholdDb;
  return overDb > 0.0f ? overDb * (1.0f - 1.0f / ratio) : 0.0f;
}

// Per-frame coefficient of a one-pole smoother that covers about 63% of a step in `timeMs`. The
// exponent is formed in double. At 20 ms and 48000 Hz it is exp(-1000 / 960000), about 0.99896.
float SmoothingCoefficient(float timeMs, int sampleRateHz) {
  return static_cast<float>(std::exp(-1000.0 / (double{timeMs} * sampleRateHz)));
}

}  // namespace

// With the defaults (makeup 0, threshold -20, ratio 4), a steady level of -8 dB gets 0 - 9 = -9
// dB.
float CompressorStaticGainDb(const CompressorParameters& p, float levelDb) {
  return p.gainDb - ReductionDb(p.thresholdDb, p.ratio, levelDb);
}

// The atomics start from the parameter table's defaults, and Reset then places the makeup smoother
// at that gain so no ramp plays first.
Compressor::Compressor()
    : gainDb_(EffectParameterDefault(effect_parameter::kCompGain)),
      thresholdDb_(EffectParameterDefault(effect_parameter::kCompThreshold)),
      ratio_(EffectParameterDefault(effect_parameter::kCompRatio)),
      attackMs_(EffectParameterDefault(effect_parameter::kCompAttack)),
      releaseMs_(EffectParameterDefault(effect_parameter::kCompRelease)) {
  Reset();
}

// Each field is clamped on its own, and a NaN field keeps the value in force. The stores are
// separate relaxed writes, so a block running at the same time can see some new fields and some
// old.
void Compressor::SetParameters(const CompressorParameters& p) {
  const CompressorParameters now = Parameters();
  gainDb_.store(ClampOr(p.gainDb, -60.0f, 60.0f, now.gainDb), std::memory_order_relaxed);
  thresholdDb_.store(ClampOr(p.thresholdDb, -60.0f, 0.0f, now.thresholdDb),
                     std::memory_order_relaxed);
  ratio_.store(ClampOr(p.ratio, 1.0f, 100.0f, now.ratio), std::memory_order_relaxed);
  attackMs_.store(ClampOr(p.attackMs, 0.01f, 1000.0f, now.attackMs), std::memory_order_relaxed);
  releaseMs_.store(ClampOr(p.releaseMs, 0.01f, 5000.0f, now.releaseMs), std::memory_order_relaxed);
}

CompressorParameters Compressor::Parameters() const {
  return {LoadRelaxed(gainDb_), LoadRelaxed(thresholdDb_), LoadRelaxed(ratio_),
          LoadRelaxed(attackMs_), LoadRelaxed(releaseMs_)};
}

// Reads the whole record, replaces one clamped field and writes the record back. An unknown id
// returns false and changes nothing.
bool Compressor::SetTableParameter(int id, float value) {
  CompressorParameters record = Parameters();
  const float clamped = ClampEffectParameter(id, value);
  switch (id) {
    case effect_parameter::kCompThreshold: record.thresholdDb = clamped; break;
    case effect_parameter::kCompRatio: record.ratio = clamped; break;
    case effect_parameter::kCompAttack: record.attackMs = clamped; break;
    case effect_parameter::kCompRelease: record.releaseMs = clamped; break;
    case effect_parameter::kCompGain: record.gainDb = clamped; break;
    default: return false;
  }
  SetParameters(record);
  return true;
}

bool Compressor::Prepare(int sampleRateHz, int channels) {
  // Cleared first, so a refused format leaves Process passing audio through unchanged.
  channels_ = 0;
  if (!IsSupportedEffectFormat(sampleRateHz, channels)) return false;
  sampleRateHz_ = sampleRateHz;
  rampFrames_ = RampFrames(sampleRateHz);
  channels_ = channels;
  Reset();
  return true;
}

void Compressor::Reset() {
  // Detector and reduction restart from silence, and the makeup gain jumps to its current value
  // without a ramp.
  peakLevel_ = 0.0f;
  reductionDb_ = 0.0f;
  makeupDb_.Reset(LoadRelaxed(gainDb_));
}

void Compressor::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  ScopedDenormalFlush flushDenormals;
  const CompressorParameters p = Parameters();
  makeupDb_.SetTarget(p.gainDb, rampFrames_);
  // Parameters and coefficients are read once per block, so changes take effect at block
  // boundaries; the makeup gain ramps across them.
  const float attack = SmoothingCoefficient(p.attackMs, sampleRateHz_);
  const float release = SmoothingCoefficient(p.releaseMs, sampleRateHz_);
  const float reductionRelease = SmoothingCoefficient(kReductionReleaseMs, sampleRateHz_);
  const auto channelCount = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    float* sample = interleaved + frame * channelCount;
    float peak = 0.0f;
    // One peak over all channels drives a single gain, so every channel is reduced alike.
    for (std::size_t c = 0; c < channelCount; ++c) peak = std::max(peak, std::fabs(sample[c]));
    // A new peak is taken at once; otherwise the held level shrinks by the release coefficient
    // each frame.
    peakLevel_ = std::max(peak, peakLevel_ * release);
    // Silence maps to -200 dB, below the lowest allowed threshold (-60), so it never causes
    // reduction.
    const float levelDb =
        peakLevel_ > 0.0f ? std::max(kFloorLevelDb, 20.0f * std::log10(peakLevel_)) : kFloorLevelDb;
    const float wantedDb = ReductionDb(p.thresholdDb, p.ratio, levelDb);
    // A rising reduction follows the attack time. A falling one uses the fixed 10 ms glide,
    // because the release time already acts in the detector.
    const float coefficient = wantedDb > reductionDb_ ? attack : reductionRelease;
    reductionDb_ = coefficient * reductionDb_ + (1.0f - coefficient) * wantedDb;
    // With makeup 0 dB and reduction 9 dB, the gain is 10^(-9/20), about 0.355.
    const float gain = DecibelsToGain(makeupDb_.Next() - reductionDb_);
    for (std::size_t c = 0; c < channelCount; ++c) sample[c] *= gain;
  }
}

}  // namespace harkwell::audio
