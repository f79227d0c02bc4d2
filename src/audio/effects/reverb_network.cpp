// The reverb network: eight delay lines mixed through an orthogonal
// (Hadamard) matrix, so the loop loses energy only through the per-line
// gains g = 10^(-3 d / (T fs)), which set the decay time T exactly.
#include "audio/effects/reverb_network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace harkwell::audio {
namespace {

// Mutually prime-ish lengths avoid coinciding echoes and metallic ringing.
constexpr std::array<float, FeedbackDelayNetwork::kLineCount> kLineLengthsMs{
    31.7f, 37.3f, 41.9f, 47.3f, 53.1f, 59.3f, 67.1f, 73.9f};
// Slow enough that the read positions move by at most a few percent of a
// frame per frame: a gentle pitch drift, never a jump.
constexpr float kLengthGlideSeconds = 1.0f;
// Output signs: two orthogonal rows of the Hadamard matrix give decorrelated sides.
constexpr std::array<float, 8> kLeftSigns{1, 1, 1, 1, -1, -1, -1, -1};
constexpr std::array<float, 8> kRightSigns{1, -1, 1, -1, 1, -1, 1, -1};
constexpr float kOutputScale = 0.35355339f;  // 1/sqrt(8)
constexpr double kMaximumOnePoleCoefficient = 0.999;

void Hadamard8(std::array<float, 8>& x) {
  for (std::size_t half = 1; half < 8; half *= 2) {
    for (std::size_t i = 0; i < 8; i += 2 * half) {
      for (std::size_t j = i; j < i + half; ++j) {
        const float a = x[j];
        const float b = x[j + half];
        x[j] = a + b;
        x[j + half] = a - b;
      }
    }
  }
  for (float& value : x) value *= kOutputScale;
}

}  // namespace

void DelayLine::Allocate(std::size_t maximumDelayFrames) {
  const std::size_t size = std::bit_ceil(maximumDelayFrames + 2);
  buffer_.assign(size, 0.0f);
  mask_ = size - 1;
  write_ = 0;
  maximumDelay_ = static_cast<float>(maximumDelayFrames);
}

void DelayLine::Clear() {
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  write_ = 0;
}

float DelayLine::Read(float delayFrames) const {
  const float delay = std::clamp(delayFrames, 0.0f, maximumDelay_);
  const auto whole = static_cast<std::size_t>(delay);
  const float fraction = delay - static_cast<float>(whole);
  const std::size_t newest = write_ - 1 - whole;
  const float a = buffer_[newest & mask_];
  const float b = buffer_[(newest - 1) & mask_];
  return a + fraction * (b - a);
}

void AllPassDiffuser::Prepare(int sampleRateHz, const std::array<float, 4>& delaysMs) {
  for (std::size_t i = 0; i < stages_.size(); ++i) {
    const auto length =
        std::max<long>(1, std::lround(delaysMs[i] / 1000.0f * static_cast<float>(sampleRateHz)));
    stages_[i].buffer.assign(static_cast<std::size_t>(length), 0.0f);
    stages_[i].index = 0;
  }
}

void AllPassDiffuser::Clear() {
  for (Stage& stage : stages_) {
    std::fill(stage.buffer.begin(), stage.buffer.end(), 0.0f);
    stage.index = 0;
  }
}

float AllPassDiffuser::Process(float input, float coefficient) {
  float signal = input;
  for (Stage& stage : stages_) {
    const float delayed = stage.buffer[stage.index];
    const float fed = signal - coefficient * delayed;
    stage.buffer[stage.index] = fed;
    if (++stage.index == stage.buffer.size()) stage.index = 0;
    signal = delayed + coefficient * fed;
  }
  return signal;
}

float OnePoleCoefficientForRatio(float ratio, float frequencyHz, int sampleRateHz) {
  if (!(ratio < 1.0f)) return 0.0f;
  const double r2 = double{std::max(ratio, 0.0f)} * std::max(ratio, 0.0f);
  const double w = 2.0 * std::numbers::pi *
                   std::clamp(double{frequencyHz}, 1.0, 0.5 * sampleRateHz) / sampleRateHz;
  const double cosW = std::cos(w);
  // |H(w)|² = r² gives (1 - r²) b² - 2 (1 - r² cos w) b + (1 - r²) = 0; the
  // roots multiply to 1, and the one below 1 is taken in the form that stays
  // finite as r approaches 1.
  const double a = 1.0 - r2;
  const double bq = 1.0 - r2 * cosW;
  const double b = a / (bq + std::sqrt(std::max(0.0, bq * bq - a * a)));
  // At b = 1 the filter would hold its last value for ever (a DC offset
  // circling in the network); just below it the darkest tail still dies out.
  return static_cast<float>(std::min(b, kMaximumOnePoleCoefficient));
}

void FeedbackDelayNetwork::Prepare(int sampleRateHz, float maximumLengthScale) {
  sampleRateHz_ = sampleRateHz;
  rampFrames_ = RampFrames(sampleRateHz);
  for (std::size_t i = 0; i < kLineCount; ++i) {
    const double maximumFrames = kLineLengthsMs[i] / 1000.0 * sampleRateHz * maximumLengthScale;
    lines_[i].Allocate(static_cast<std::size_t>(std::ceil(maximumFrames)) + 1);
  }
  lengthScale_.Reset(maximumLengthScale);
  Clear();
}

void FeedbackDelayNetwork::Clear() {
  for (DelayLine& line : lines_) line.Clear();
  filterState_.fill(0.0f);
  decaySeconds_ = hfRatio_ = hfReferenceHz_ = -1.0f;
}

void FeedbackDelayNetwork::SetBlockTargets(float decaySeconds, float hfRatio, float hfReferenceHz,
                                           float lengthScale) {
  // After Prepare or Clear the network starts at its targets; later changes glide.
  const bool firstTime = decaySeconds_ < 0.0f;
  if (firstTime) {
    lengthScale_.Reset(lengthScale);
  } else {
    lengthScale_.SetTarget(
        lengthScale, static_cast<int>(kLengthGlideSeconds * static_cast<float>(sampleRateHz_)));
  }
  if (!firstTime && decaySeconds == decaySeconds_ && hfRatio == hfRatio_ &&
      hfReferenceHz == hfReferenceHz_ && !lengthScale_.IsRamping())
    return;
  decaySeconds_ = decaySeconds;
  hfRatio_ = hfRatio;
  hfReferenceHz_ = hfReferenceHz;
  // Gains follow the lengths the lines will have at the end of the glide.
  const double scale = lengthScale_.Target();
  const double ratio = std::clamp(double{hfRatio}, 1e-3, 1.0);
  for (std::size_t i = 0; i < kLineCount; ++i) {
    const double delayFrames =
        std::max(1.0, std::round(kLineLengthsMs[i] / 1000.0 * sampleRateHz_ * scale));
    wholeDelayFrames_[i] = static_cast<std::size_t>(delayFrames);
    const double decayPerPassDb = -60.0 * delayFrames / (double{decaySeconds} * sampleRateHz_);
    const double gain = std::pow(10.0, decayPerPassDb / 20.0);
    // At the reference the decay is 1/ratio times as fast: gain^(1/ratio).
    const double relative = std::pow(10.0, decayPerPassDb * (1.0 / ratio - 1.0) / 20.0);
    const int ramp = firstTime ? 0 : rampFrames_;
    lineGain_[i].SetTarget(static_cast<float>(gain), ramp);
    lineDamping_[i].SetTarget(
        OnePoleCoefficientForRatio(static_cast<float>(relative), hfReferenceHz, sampleRateHz_),
        ramp);
  }
}

void FeedbackDelayNetwork::Process(float inLeft, float inRight, float& outLeft, float& outRight) {
  const bool gliding = lengthScale_.IsRamping();
  const float lengthFrames = lengthScale_.Next() * static_cast<float>(sampleRateHz_) / 1000.0f;
  std::array<float, kLineCount> signal;
  float left = 0.0f;
  float right = 0.0f;
  for (std::size_t i = 0; i < kLineCount; ++i) {
    // Writing happens after reading, so a delay of d frames reads index d - 1.
    const float delayed = gliding ? lines_[i].Read(kLineLengthsMs[i] * lengthFrames - 1.0f)
                                  : lines_[i].ReadWhole(wholeDelayFrames_[i] - 1);
    const float damping = lineDamping_[i].Next();
    filterState_[i] = damping * filterState_[i] + (1.0f - damping) * lineGain_[i].Next() * delayed;
    signal[i] = filterState_[i];
    left += kLeftSigns[i] * signal[i];
    right += kRightSigns[i] * signal[i];
  }
  outLeft = left * kOutputScale;
  outRight = right * kOutputScale;
  Hadamard8(signal);
  for (std::size_t i = 0; i < kLineCount; ++i)
    lines_[i].Write(signal[i] + ((i % 2 == 0) ? inLeft : inRight));
}

}  // namespace harkwell::audio
