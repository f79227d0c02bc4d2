// The I3DL2-style reverb: the input passes the room's HF filter into a delay
// line; early reflections are six taps per side after the reflections delay,
// the late reverb is read a reverb delay later, diffused and fed to the
// eight-line network, whose decay follows the decay time and HF ratio.
#include "audio/effects/i3dl2_reverb.h"

#include <cmath>

#include "audio/effects/effect_parameters.h"

namespace harkwell::audio {
namespace {

// Early-reflection tap offsets in milliseconds, counted after the reflections delay. Each right
// tap falls between two left taps, for example 1.7 ms lies between 0 and 3.3 ms.
constexpr std::array<float, 6> kLeftTapsMs{0.0f, 3.3f, 7.1f, 10.7f, 14.9f, 19.3f};
constexpr std::array<float, 6> kRightTapsMs{1.7f, 5.3f, 8.9f, 12.7f, 16.9f, 21.1f};
// Falling tap levels, scaled so the taps together carry unit energy.
constexpr std::array<float, 6> kTapGains{0.6022f, 0.48176f, 0.42154f, 0.33121f, 0.27099f, 0.21077f};
// Delays of the four diffuser stages per side, in milliseconds. They are passed to each diffuser's
// Prepare.
constexpr std::array<float, 4> kLeftDiffusionMs{4.77f, 3.59f, 12.73f, 9.31f};
constexpr std::array<float, 4> kRightDiffusionMs{4.97f, 3.71f, 12.11f, 9.83f};
// Diffusion 100 % becomes this coefficient, and 50 % becomes 0.35.
constexpr float kMaximumDiffusion = 0.7f;
// The two maxima are also used, together with the longest tap, to size the input delay line in
// Prepare.
constexpr float kMaximumReflectionsDelaySeconds = 0.3f;
constexpr float kMaximumReverbDelaySeconds = 0.1f;
// Density 0 % shortens the network's lines to this fraction.
constexpr float kMinimumLengthScale = 0.3f;

// Millibel fields are integers and can't be NaN, so a plain clamp is enough here.
int ClampMb(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }

}  // namespace

// Room, decay, diffusion and density start at their table defaults, and the other fields start at
// fixed values. Buffers exist only after Prepare.
I3dl2Reverb::I3dl2Reverb()
    : roomMb_(static_cast<int>(EffectParameterDefault(effect_parameter::kI3dl2Room))),
      roomHfMb_(0),
      reflectionsMb_(-2602),
      reverbMb_(200),
      roomRolloffFactor_(0.0f),
      decayTimeSeconds_(EffectParameterDefault(effect_parameter::kI3dl2Decay)),
      decayHfRatio_(0.83f),
      reflectionsDelaySeconds_(0.007f),
      reverbDelaySeconds_(0.011f),
      diffusionPercent_(EffectParameterDefault(effect_parameter::kI3dl2Diffusion)),
      densityPercent_(EffectParameterDefault(effect_parameter::kI3dl2Density)),
      hfReferenceHz_(5000.0f) {}

void I3dl2Reverb::SetParameters(const I3dl2ReverbParameters& p) {
  const I3dl2ReverbParameters now = Parameters();
  constexpr auto relaxed = std::memory_order_relaxed;
  // The gain fields allow different ranges: the room levels only cut (down to -10000), reflections
  // may boost up to +1000 and the late reverb up to +2000.
  roomMb_.store(ClampMb(p.roomMb, -10000, 0), relaxed);
  roomHfMb_.store(ClampMb(p.roomHfMb, -10000, 0), relaxed);
  reflectionsMb_.store(ClampMb(p.reflectionsMb, -10000, 1000), relaxed);
  reverbMb_.store(ClampMb(p.reverbMb, -10000, 2000), relaxed);
  // Float fields go through ClampOr with the current value as its fallback. Each store is separate
  // and relaxed, so a block may see a partly applied call.
  roomRolloffFactor_.store(ClampOr(p.roomRolloffFactor, 0.0f, 10.0f, now.roomRolloffFactor),
                           relaxed);
  decayTimeSeconds_.store(ClampOr(p.decayTimeSeconds, 0.1f, 20.0f, now.decayTimeSeconds), relaxed);
  decayHfRatio_.store(ClampOr(p.decayHfRatio, 0.1f, 2.0f, now.decayHfRatio), relaxed);
  reflectionsDelaySeconds_.store(
      ClampOr(p.reflectionsDelaySeconds, 0.0f, kMaximumReflectionsDelaySeconds,
              now.reflectionsDelaySeconds),
      relaxed);
  reverbDelaySeconds_.store(
      ClampOr(p.reverbDelaySeconds, 0.0f, kMaximumReverbDelaySeconds, now.reverbDelaySeconds),
      relaxed);
  diffusionPercent_.store(ClampOr(p.diffusionPercent, 0.0f, 100.0f, now.diffusionPercent), relaxed);
  densityPercent_.store(ClampOr(p.densityPercent, 0.0f, 100.0f, now.densityPercent), relaxed);
  hfReferenceHz_.store(ClampOr(p.hfReferenceHz, 20.0f, 20000.0f, now.hfReferenceHz), relaxed);
}

I3dl2ReverbParameters I3dl2Reverb::Parameters() const {
  constexpr auto relaxed = std::memory_order_relaxed;
  return {roomMb_.load(relaxed),
          roomHfMb_.load(relaxed),
          LoadRelaxed(roomRolloffFactor_),
          LoadRelaxed(decayTimeSeconds_),
          LoadRelaxed(decayHfRatio_),
          reflectionsMb_.load(relaxed),
          LoadRelaxed(reflectionsDelaySeconds_),
          reverbMb_.load(relaxed),
          LoadRelaxed(reverbDelaySeconds_),
          LoadRelaxed(diffusionPercent_),
          LoadRelaxed(densityPercent_),
          LoadRelaxed(hfReferenceHz_)};
}

// The record is read first, so fields the table does not cover keep their values. An id outside
// these four returns false and changes nothing.
bool I3dl2Reverb::SetTableParameter(int id, float value) {
  I3dl2ReverbParameters record = Parameters();
  const float clamped = ClampEffectParameter(id, value);
  switch (id) {
    // The cast truncates toward zero, so -1250.7 becomes -1250.
    case effect_parameter::kI3dl2Room: record.roomMb = static_cast<int>(clamped); break;
    case effect_parameter::kI3dl2Decay: record.decayTimeSeconds = clamped; break;
    case effect_parameter::kI3dl2Diffusion: record.diffusionPercent = clamped; break;
    case effect_parameter::kI3dl2Density: record.densityPercent = clamped; break;
    default: return false;
  }
  SetParameters(record);
  return true;
}

bool I3dl2Reverb::Prepare(int sampleRateHz, int channels) {
  pairs_.clear();
  channels_ = 0;
  if (!IsSupportedEffectFormat(sampleRateHz, channels)) return false;
  // Channels are grouped in pairs as in Freeverb, and a lone last channel gets a pair with no
  // right output.
  pairs_.resize(static_cast<std::size_t>((channels + 1) / 2));
  const float longestTapMs = std::max(kLeftTapsMs.back(), kRightTapsMs.back());
  // The line must hold the farthest read, which is the maximum late delay plus the longest tap
  // (21.1 ms). At 48 kHz that is ceil((0.3 + 0.1 + 0.0211) × 48000) = 20213 frames.
  const auto inputFrames = static_cast<std::size_t>(std::ceil(
      (kMaximumReflectionsDelaySeconds + kMaximumReverbDelaySeconds + longestTapMs / 1000.0f) *
      static_cast<float>(sampleRateHz)));
  for (Pair& pair : pairs_) {
    pair.leftInput.Allocate(inputFrames);
    pair.rightInput.Allocate(inputFrames);
    pair.leftDiffuser.Prepare(sampleRateHz, kLeftDiffusionMs);
    pair.rightDiffuser.Prepare(sampleRateHz, kRightDiffusionMs);
    pair.network.Prepare(sampleRateHz, 1.0f);
  }
  // sampleRateHz_ must be set before Reset, because UpdateTargets converts seconds to frames with
  // it.
  sampleRateHz_ = sampleRateHz;
  rampFrames_ = RampFrames(sampleRateHz);
  channels_ = channels;
  Reset();
  return true;
}

void I3dl2Reverb::Reset() {
  for (Pair& pair : pairs_) {
    pair.leftInput.Clear();
    pair.rightInput.Clear();
    pair.leftRoomHf = pair.rightRoomHf = 0.0f;
    pair.leftDiffuser.Clear();
    pair.rightDiffuser.Clear();
    pair.network.Clear();
  }
  // The record is loaded once here, and the smoothers are then snapped so that Reset applies
  // parameters without a glide.
  UpdateTargets(Parameters());
  for (LinearSmoother* s : {&roomGain_, &reflectionsGain_, &reverbGain_, &roomHfCoefficient_,
                            &diffusion_, &reflectionsDelayFrames_, &lateDelayFrames_})
    s->Reset(s->Target());
}

// This runs at the start of every block, so each parameter change becomes a ramp over rampFrames_.
void I3dl2Reverb::UpdateTargets(const I3dl2ReverbParameters& p) {
  const auto rate = static_cast<float>(sampleRateHz_);
  roomGain_.SetTarget(MillibelsToGain(static_cast<float>(p.roomMb)), rampFrames_);
  reflectionsGain_.SetTarget(MillibelsToGain(static_cast<float>(p.reflectionsMb)), rampFrames_);

  roomHfCoefficient_.SetTarget(
      OnePoleCoefficientForRatio(MillibelsToGain(static_cast<float>(p.roomHfMb)), p.hfReferenceHz,
                                 sampleRateHz_),
      rampFrames_);
  // Diffusion 100 % gives 0.7, the largest diffusion coefficient.
  diffusion_.SetTarget(kMaximumDiffusion * p.diffusionPercent / 100.0f, rampFrames_);
  // Delays are smoothed in frames, so a delay change glides rather than jumps. At 48 kHz, 7 ms
  // gives 336 frames.
  reflectionsDelayFrames_.SetTarget(p.reflectionsDelaySeconds * rate, rampFrames_);
  // The reverb delay is counted from the reflections delay. With the defaults of 7 ms and 11 ms,
  // the late part is read 18 ms after the input, which is 864 frames at 48 kHz.
  lateDelayFrames_.SetTarget((p.reflectionsDelaySeconds + p.reverbDelaySeconds) * rate,
                             rampFrames_);
  // Density maps linearly from 0.3 (at 0 %) to 1 (at 100 %). For example, 50 % gives 0.65.
  const float lengthScale =
      kMinimumLengthScale + (1.0f - kMinimumLengthScale) * p.densityPercent / 100.0f;
  // Shorter lines recirculate more often and would make a louder tail: the
  // late level is kept independent of the density.
  reverbGain_.SetTarget(MillibelsToGain(static_cast<float>(p.reverbMb)) * std::sqrt(lengthScale),
                        rampFrames_);
  // Each pair's network receives the decay settings and the line scale once per block.
  for (Pair& pair : pairs_)
    pair.network.SetBlockTargets(p.decayTimeSeconds, p.decayHfRatio, p.hfReferenceHz, lengthScale);
}

// The one-pole filter y = c·y + (1 − c)·x shapes the input before it enters the delay line, so
// both early and late parts hear the room's HF level.
void I3dl2Reverb::ProcessPair(Pair& pair, const Frame& f, float& left, float& right) const {
  const auto msToFrames = static_cast<float>(sampleRateHz_) / 1000.0f;
  pair.leftRoomHf = f.roomHf * pair.leftRoomHf + (1.0f - f.roomHf) * left;
  pair.rightRoomHf = f.roomHf * pair.rightRoomHf + (1.0f - f.roomHf) * right;
  pair.leftInput.Write(pair.leftRoomHf);
  pair.rightInput.Write(pair.rightRoomHf);
  float earlyLeft = 0.0f;
  float earlyRight = 0.0f;
  for (std::size_t tap = 0; tap < kTapGains.size(); ++tap) {
    // Each tap position is the smoothed reflections delay plus the tap's offset converted to
    // frames, which can be fractional. For example, 3.3 ms at 48 kHz is 158.4 frames.
    earlyLeft +=
        kTapGains[tap] * pair.leftInput.Read(f.reflectionsDelay + kLeftTapsMs[tap] * msToFrames);
    earlyRight +=
        kTapGains[tap] * pair.rightInput.Read(f.reflectionsDelay + kRightTapsMs[tap] * msToFrames);
  }
  float lateLeft = 0.0f;
  float lateRight = 0.0f;
  // The late part is read once per side at the late delay, diffused, and then fed into the
  // network.
  pair.network.Process(pair.leftDiffuser.Process(pair.leftInput.Read(f.lateDelay), f.diffusion),
                       pair.rightDiffuser.Process(pair.rightInput.Read(f.lateDelay), f.diffusion),
                       lateLeft, lateRight);
  // The input stays at unity, and the reverb is added on top of it. f.reflected scales both the
  // early and the late part.
  left += f.reflected * (f.early * earlyLeft + f.late * lateLeft);
  right += f.reflected * (f.early * earlyRight + f.late * lateRight);
}

void I3dl2Reverb::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  // Before a successful Prepare, or for a block with another channel count, the block passes
  // unchanged.
  if (channels_ == 0 || channels != channels_ || interleaved == nullptr) return;
  ScopedDenormalFlush flushDenormals;
  UpdateTargets(Parameters());
  const auto channelCount = static_cast<std::size_t>(channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    // Every smoother advances exactly once per frame, and the same Frame is shared by all pairs.
    const Frame f{roomGain_.Next(),       reflectionsGain_.Next(),
                  reverbGain_.Next(),     roomHfCoefficient_.Next(),
                  diffusion_.Next(),      reflectionsDelayFrames_.Next(),
                  lateDelayFrames_.Next()};
    float* sample = interleaved + frame * channelCount;
    for (std::size_t pairIndex = 0; pairIndex < pairs_.size(); ++pairIndex) {
      const std::size_t left = 2 * pairIndex;
      const bool hasRight = left + 1 < channelCount;
      float outLeft = sample[left];
      // A lone channel copies its sample into the right input. The right result is then dropped,
      // because hasRight is false.
      float outRight = hasRight ? sample[left + 1] : outLeft;
      ProcessPair(pairs_[pairIndex], f, outLeft, outRight);
      sample[left] = outLeft;
      if (hasRight) sample[left + 1] = outRight;
    }
  }
}

}  // namespace harkwell::audio
