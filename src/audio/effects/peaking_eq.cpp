// The peaking band designs its coefficients only when its record changes and
// glides to them, so gain steps do not click; at 0 dB it leaves samples as
// they are but keeps its history current for the next change.
#include "audio/effects/peaking_eq.h"

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {

// The gain starts at the table row's default when a row drives this band; q of 0 selects the
// bandwidth in octaves instead.
PeakingEq::PeakingEq(int gainParameterId)
    : gainParameterId_(gainParameterId),
      centerHz_(1000.0f),
      bandwidthOctaves_(2.5f),
      q_(0.0f),
      gainDb_(gainParameterId >= 0 ? EffectParameterDefault(gainParameterId) : 0.0f) {}

void PeakingEq::SetParameters(const PeakingEqParameters& p) {
  // The current record supplies each field's fallback in ClampOr, and the atomics let the audio
  // thread read fields without a lock.
  const PeakingEqParameters now = Parameters();
  centerHz_.store(ClampOr(p.centerHz, 1.0f, 20000.0f, now.centerHz), std::memory_order_relaxed);
  bandwidthOctaves_.store(ClampOr(p.bandwidthOctaves, 0.1f, 10.0f, now.bandwidthOctaves),
                          std::memory_order_relaxed);
  const float q = ClampOr(p.q, 0.0f, 100.0f, now.q);
  // A q just above 0 is raised to the 0.1 floor (0.05 becomes 0.1), while exactly 0 stays as the
  // switch to the bandwidth.
  q_.store(q > 0.0f && q < 0.1f ? 0.1f : q, std::memory_order_relaxed);
  gainDb_.store(ClampOr(p.gainDb, -24.0f, 24.0f, now.gainDb), std::memory_order_relaxed);
}

PeakingEqParameters PeakingEq::Parameters() const {
  return {LoadRelaxed(centerHz_), LoadRelaxed(bandwidthOctaves_), LoadRelaxed(q_),
          LoadRelaxed(gainDb_)};
}

// Only the band's own row is accepted; the other fields are kept, and the gain still passes
// through SetParameters' -24..24 clamp.
bool PeakingEq::SetTableParameter(int id, float value) {
  if (gainParameterId_ < 0 || id != gainParameterId_) return false;
  PeakingEqParameters record = Parameters();
  record.gainDb = ClampEffectParameter(id, value);
  SetParameters(record);
  return true;
}

BiquadCoefficients PeakingEq::DesignFromRecord() const {
  return PeakingCoefficients(sampleRateHz_, designed_.centerHz, designed_.bandwidthOctaves,
                             designed_.q, designed_.gainDb);
}

bool PeakingEq::Prepare(int sampleRateHz, int channels) {
  // States and channels_ are emptied before the format check, so a failed Prepare leaves Process
  // returning at once.
  states_.clear();
  channels_ = 0;
  if (!IsSupportedEffectFormat(sampleRateHz, channels)) return false;
  states_.resize(static_cast<std::size_t>(channels));
  sampleRateHz_ = sampleRateHz;
  rampFrames_ = RampFrames(sampleRateHz);
  channels_ = channels;
  Reset();
  return true;
}

void PeakingEq::Reset() {
  for (BiquadState& state : states_) state = {};
  designed_ = Parameters();
  // Reset takes the current record and jumps to its coefficients without a glide; before a
  // successful Prepare there is no rate to design with.
  if (sampleRateHz_ > 0) coefficients_.Reset(DesignFromRecord());
}

// Only the last two frames can reach x1, x2, y1 and y2, and at 0 dB the output equals the input,
// so y follows x; with one frame the loop shifts the history once.
void PeakingEq::KeepHistory(const float* interleaved, std::size_t frames) {
  const auto channelCount = static_cast<std::size_t>(channels_);
  for (std::size_t c = 0; c < channelCount; ++c) {
    BiquadState& state = states_[c];
    for (std::size_t frame = frames >= 2 ? frames - 2 : 0; frame < frames; ++frame) {
      const float x = interleaved[frame * channelCount + c];
      state.x2 = state.x1;
      state.x1 = x;
      state.y2 = state.y1;
      state.y1 = x;
    }
  }
}

void PeakingEq::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  ScopedDenormalFlush flushDenormals;
  const PeakingEqParameters wanted = Parameters();
  // A changed record starts a glide from wherever the coefficients are now to the new design over
  // rampFrames_ frames.
  if (wanted.centerHz != designed_.centerHz ||
      wanted.bandwidthOctaves != designed_.bandwidthOctaves || wanted.q != designed_.q ||
      wanted.gainDb != designed_.gainDb) {
    designed_ = wanted;
    coefficients_.SetTarget(DesignFromRecord(), rampFrames_);
  }
  // The bypass waits until a glide back to 0 dB has finished, so the last filtered frames still
  // fade out smoothly.
  if (!coefficients_.IsRamping() && designed_.gainDb == 0.0f) {
    KeepHistory(interleaved, frames);
    return;
  }
  const auto channelCount = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    // One step of the glide per frame, shared by every channel of that frame.
    const BiquadCoefficients& c = coefficients_.Next();
    float* sample = interleaved + frame * channelCount;
    for (std::size_t ch = 0; ch < channelCount; ++ch)
      sample[ch] = states_[ch].Process(c, sample[ch]);
  }
}

Equalizer::Equalizer()
    : bands_{PeakingEq(effect_parameter::kEqBass), PeakingEq(effect_parameter::kEqMid),
             PeakingEq(effect_parameter::kEqTreble)} {
  SetCenterFrequencies(kDefaultBassHz, kDefaultMidHz, kDefaultTrebleHz);
}

void Equalizer::SetCenterFrequencies(float bassHz, float midHz, float trebleHz) {
  const std::array<float, 3> centers{bassHz, midHz, trebleHz};
  for (std::size_t i = 0; i < bands_.size(); ++i) {
    PeakingEqParameters record = bands_[i].Parameters();
    record.centerHz = centers[i];
    record.bandwidthOctaves = kBandwidthOctaves;
    record.q = 0.0f;
    bands_[i].SetParameters(record);
  }
}

bool Equalizer::Prepare(int sampleRateHz, int channels) {
  bool prepared = preamp_.Prepare(sampleRateHz, channels);
  // Putting band.Prepare first in the && makes every band prepare even after an earlier failure.
  for (PeakingEq& band : bands_) prepared = band.Prepare(sampleRateHz, channels) && prepared;
  return prepared;
}

void Equalizer::Reset() {
  preamp_.Reset();
  for (PeakingEq& band : bands_) band.Reset();
}

void Equalizer::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  // The preamp gain is applied before the three bands, in bass, mid and treble order.
  preamp_.Process(interleaved, frames, channels);
  for (PeakingEq& band : bands_) band.Process(interleaved, frames, channels);
}

bool Equalizer::SetTableParameter(int id, float value) {
  // The first processor that claims the id handles it; the rest are not asked.
  if (preamp_.SetTableParameter(id, value)) return true;
  for (PeakingEq& band : bands_)
    if (band.SetTableParameter(id, value)) return true;
  return false;
}

}  // namespace harkwell::audio
