// Freeverb after Jezar's public-domain design: fixed input gain 0.015, room
// size mapped to comb feedback 0.7..0.98, damping to 0..0.4, all-pass feedback
// 0.5, tunings in samples at 44.1 kHz scaled to the stream's rate.
#include "audio/effects/freeverb.h"

#include <algorithm>
#include <cmath>

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {
namespace {

// Comb lengths in samples at 44.1 kHz. DelayBuffer rescales them to the stream's rate, and the
// right side adds kStereoSpread to each.
constexpr std::array<int, 8> kCombTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllPassTunings{556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr double kTuningRateHz = 44100.0;
// Input gain for the summed pair. UpdateTargets drops it to 0 in freeze mode, so nothing new
// enters the tail.
constexpr float kFixedGain = 0.015f;
// Damping 0..1 becomes a comb low-pass factor of 0..0.4.
constexpr float kScaleDamp = 0.4f;
constexpr float kScaleRoom = 0.28f;
constexpr float kOffsetRoom = 0.7f;
constexpr float kAllPassFeedback = 0.5f;
// Also the upper clamp for wetMix in SetParameters.
constexpr float kMaximumWet = 3.0f;

// The length is rounded to the nearest sample and is at least one sample. For example, tuning 1116
// at 48 kHz gives 1116 × 48000 / 44100 ≈ 1214.7, so 1215 samples.
std::vector<float> DelayBuffer(int tuning, int sampleRateHz) {
  const auto length =
      static_cast<std::size_t>(std::max(1L, std::lround(tuning * sampleRateHz / kTuningRateHz)));
  return std::vector<float>(length, 0.0f);
}

}  // namespace

// The table defaults (mix 30, room 50, damp 50) give dry 0.7, wet 0.9, room 0.5 and damp 0.5.
// These equal the struct's own defaults, and width keeps its default of 1.
FreeverbParameters FreeverbParametersFromTable(float mixPercent, float roomPercent,
                                               float dampPercent) {
  FreeverbParameters parameters;
  parameters.dryMix = 1.0f - mixPercent / 100.0f;
  parameters.wetMix = mixPercent / 100.0f * kMaximumWet;
  parameters.roomSize = roomPercent / 100.0f;
  parameters.damp = dampPercent / 100.0f;
  return parameters;
}

// Reset runs before any Prepare. With pairs_ still empty, it only snaps the smoothers to the
// default targets.
Freeverb::Freeverb()
    : mode_(kFreeverbModeNormal),
      tableMixPercent_(EffectParameterDefault(effect_parameter::kReverbMix)),
      tableRoomPercent_(EffectParameterDefault(effect_parameter::kReverbRoom)),
      tableDampPercent_(EffectParameterDefault(effect_parameter::kReverbDamp)) {
  const FreeverbParameters defaults =
      FreeverbParametersFromTable(tableMixPercent_, tableRoomPercent_, tableDampPercent_);
  dryMix_ = defaults.dryMix;
  wetMix_ = defaults.wetMix;
  roomSize_ = defaults.roomSize;
  damp_ = defaults.damp;
  width_ = defaults.width;
  Reset();
}

// Each field falls back to its current value through ClampOr. Any mode other than freeze is stored
// as normal, so for example 7 becomes normal.
void Freeverb::SetParameters(const FreeverbParameters& p) {
  const FreeverbParameters now = Parameters();
  // The stores are relaxed and separate, so a block may see some fields of one call updated and
  // others not yet.
  dryMix_.store(ClampOr(p.dryMix, 0.0f, 1.0f, now.dryMix), std::memory_order_relaxed);
  wetMix_.store(ClampOr(p.wetMix, 0.0f, kMaximumWet, now.wetMix), std::memory_order_relaxed);
  roomSize_.store(ClampOr(p.roomSize, 0.0f, 1.0f, now.roomSize), std::memory_order_relaxed);
  damp_.store(ClampOr(p.damp, 0.0f, 1.0f, now.damp), std::memory_order_relaxed);
  width_.store(ClampOr(p.width, 0.0f, 1.0f, now.width), std::memory_order_relaxed);
  mode_.store(p.mode == kFreeverbModeFreeze ? kFreeverbModeFreeze : kFreeverbModeNormal,
              std::memory_order_relaxed);
}

FreeverbParameters Freeverb::Parameters() const {
  return {LoadRelaxed(dryMix_), LoadRelaxed(wetMix_), LoadRelaxed(roomSize_),
          LoadRelaxed(damp_),   LoadRelaxed(width_),  mode_.load(std::memory_order_relaxed)};
}

// The value is clamped to its table row before the id is checked. The percentages live only in
// these plain fields, which the controlling thread alone touches.
bool Freeverb::SetTableParameter(int id, float value) {
  const float clamped = ClampEffectParameter(id, value);
  if (id == effect_parameter::kReverbMix) {
    tableMixPercent_ = clamped;
  } else if (id == effect_parameter::kReverbRoom) {
    tableRoomPercent_ = clamped;
  } else if (id == effect_parameter::kReverbDamp) {
    tableDampPercent_ = clamped;
  } else {
    return false;
  }
  // The record is rebuilt from all three stored percentages, while width and mode keep their
  // current values.
  FreeverbParameters record = Parameters();
  const FreeverbParameters fromTable =
      FreeverbParametersFromTable(tableMixPercent_, tableRoomPercent_, tableDampPercent_);
  record.dryMix = fromTable.dryMix;
  record.wetMix = fromTable.wetMix;
  record.roomSize = fromTable.roomSize;
  record.damp = fromTable.damp;
  SetParameters(record);
  return true;
}

// pairs_ and channels_ are cleared first, so a rejected format leaves Process returning early and
// the audio passes unchanged.
bool Freeverb::Prepare(int sampleRateHz, int channels) {
  pairs_.clear();
  channels_ = 0;
  if (!IsSupportedEffectFormat(sampleRateHz, channels)) return false;
  // One pair per two channels, rounded up. Three channels give two pairs, and the second pair has
  // no right channel.
  pairs_.resize(static_cast<std::size_t>((channels + 1) / 2));
  for (Pair& pair : pairs_) {
    for (std::size_t i = 0; i < kCombTunings.size(); ++i) {
      pair.left.combs[i].buffer = DelayBuffer(kCombTunings[i], sampleRateHz);
      pair.right.combs[i].buffer = DelayBuffer(kCombTunings[i] + kStereoSpread, sampleRateHz);
    }
    for (std::size_t i = 0; i < kAllPassTunings.size(); ++i) {
      pair.left.allPasses[i].buffer = DelayBuffer(kAllPassTunings[i], sampleRateHz);
      pair.right.allPasses[i].buffer =
          DelayBuffer(kAllPassTunings[i] + kStereoSpread, sampleRateHz);
    }
  }
  // channels_ becomes non-zero only once every buffer exists, and that is what Process checks
  // before touching pairs_.
  channels_ = channels;
  rampFrames_ = RampFrames(sampleRateHz);
  Reset();
  return true;
}

void Freeverb::Reset() {
  for (Pair& pair : pairs_) {
    // Both sides of every pair are cleared, even a right side that has no output channel, because
    // its output still feeds the left channel through wetCross.
    for (Side* side : {&pair.left, &pair.right}) {
      for (Comb& comb : side->combs) {
        std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
        comb.index = 0;
        comb.filterStore = 0.0f;
      }
      for (AllPass& allPass : side->allPasses) {
        std::fill(allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
        allPass.index = 0;
      }
    }
  }
  UpdateTargets();
  // Snapping each smoother to its target makes parameters apply at once after a reset, instead of
  // gliding over rampFrames_.
  for (LinearSmoother* s :
       {&inputGain_, &dryGain_, &wetMain_, &wetCross_, &feedback_, &dampAmount_})
    s->Reset(s->Target());
}

// Reads the record once and turns it into the engine's gains.
void Freeverb::UpdateTargets() {
  const FreeverbParameters p = Parameters();
  // Freeze mutes the input, holds comb feedback at exactly 1 and removes damping, so the tail
  // circulates without decaying.
  const bool frozen = p.mode == kFreeverbModeFreeze;
  inputGain_.SetTarget(frozen ? 0.0f : kFixedGain, rampFrames_);
  dryGain_.SetTarget(p.dryMix, rampFrames_);
  // Width splits the wet gain between a side's own output and the other side's. Width 1 gives main
  // = wet and cross = 0. Width 0 gives wet/2 to each, which is a mono tail.
  wetMain_.SetTarget(p.wetMix * (p.width / 2.0f + 0.5f), rampFrames_);
  wetCross_.SetTarget(p.wetMix * ((1.0f - p.width) / 2.0f), rampFrames_);
  feedback_.SetTarget(frozen ? 1.0f : p.roomSize * kScaleRoom + kOffsetRoom, rampFrames_);
  dampAmount_.SetTarget(frozen ? 0.0f : p.damp * kScaleDamp, rampFrames_);
}

// The eight combs run in parallel and their delayed outputs are summed. That sum then passes
// through the four all-passes in series.
float Freeverb::ProcessSide(Side& side, float input, float feedback, float damp) {
  float output = 0.0f;
  for (Comb& comb : side.combs) {
    const float delayed = comb.buffer[comb.index];
    // A one-pole low-pass sits in each comb's feedback path. With damp 0 the delayed sample passes
    // unfiltered, and larger values smear it with the previous store, taking away high frequencies
    // on each round trip.
    comb.filterStore = delayed * (1.0f - damp) + comb.filterStore * damp;
    comb.buffer[comb.index] = input + comb.filterStore * feedback;
    // The read and write share one index that wraps at the buffer's end, so each comb delays by
    // exactly its buffer length.
    if (++comb.index == comb.buffer.size()) comb.index = 0;
    output += delayed;
  }
  for (AllPass& allPass : side.allPasses) {
    const float delayed = allPass.buffer[allPass.index];
    allPass.buffer[allPass.index] = output + delayed * kAllPassFeedback;
    if (++allPass.index == allPass.buffer.size()) allPass.index = 0;
    // The all-pass output is the buffered sample minus its input, while the buffer takes in the
    // input plus half the delayed sample.
    output = delayed - output;
  }
  return output;
}

// Targets are refreshed once per block. Each smoother then advances one step per frame, and that
// step is shared by every pair.
void Freeverb::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  ScopedDenormalFlush flushDenormals;
  UpdateTargets();
  const auto channelCount = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float inputGain = inputGain_.Next();
    const float dry = dryGain_.Next();
    const float wetMain = wetMain_.Next();
    const float wetCross = wetCross_.Next();
    const float feedback = feedback_.Next();
    const float damp = dampAmount_.Next();
    float* sample = interleaved + frame * channelCount;
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
      const std::size_t left = 2 * p;
      const bool hasRight = left + 1 < channelCount;
      const float inLeft = sample[left];
      // A lone channel feeds itself as both inputs. Its right side still runs, and its output
      // reaches the left channel through the cross gain.
      const float inRight = hasRight ? sample[left + 1] : inLeft;
      const float input = (inLeft + inRight) * inputGain;
      const float outLeft = ProcessSide(pairs_[p].left, input, feedback, damp);
      const float outRight = ProcessSide(pairs_[p].right, input, feedback, damp);
      // Each output is its own side scaled by wetMain, plus the other side scaled by wetCross,
      // plus the untouched input scaled by dry.
      sample[left] = outLeft * wetMain + outRight * wetCross + inLeft * dry;
      if (hasRight) sample[left + 1] = outRight * wetMain + outLeft * wetCross + inRight * dry;
    }
  }
}

}  // namespace harkwell::audio
