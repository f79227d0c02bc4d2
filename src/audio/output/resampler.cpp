// The output stream's resampler: a Kaiser-windowed sinc evaluated from a fine
// table at any fractional position, so the ratio may change between calls
// without a click; the cutoff follows the ratio down to keep aliasing out.
#include "audio/output/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace harkwell::audio {
namespace {

// 32 zero crossings each side with a Kaiser beta of 9 give about 90 dB of
// stopband; the cutoff sits at 91 % of the lower Nyquist frequency so that the
// transition band ends before it and nothing folds back.
constexpr int kZeroCrossings = 32;
constexpr int kTableResolution = 512;  // table points per zero crossing
constexpr double kKaiserBeta = 9.0;
constexpr double kRolloff = 0.91;
constexpr double kMinRatio = 1.0 / 1024.0;

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 64; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

double Cutoff(double ratio) { return kRolloff * std::min(1.0, 1.0 / ratio); }

}  // namespace

Resampler::Resampler() {
  const int points = kZeroCrossings * kTableResolution;
  kernelTable_.assign(static_cast<std::size_t>(points) + 2, 0.0f);
  const double normaliser = BesselI0(kKaiserBeta);
  for (int i = 0; i < points; ++i) {
    const double x = static_cast<double>(i) / kTableResolution;
    const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double edge = x / kZeroCrossings;
    const double window = BesselI0(kKaiserBeta * std::sqrt(1.0 - edge * edge)) / normaliser;
    kernelTable_[static_cast<std::size_t>(i)] = static_cast<float>(sinc * window);
  }
}

int Resampler::HalfTaps(double ratio) const {
  return static_cast<int>(std::ceil(kZeroCrossings / Cutoff(ratio)));
}

void Resampler::Prepare(std::size_t maxOutputFrames) {
  const auto maxHalfTaps = static_cast<std::size_t>(HalfTaps(kMaxRatio));
  capacityFrames_ = static_cast<std::size_t>(std::ceil(static_cast<double>(maxOutputFrames) * kMaxRatio)) +
                    2 * maxHalfTaps + 8;
  input_.assign(capacityFrames_ * 2, 0.0f);
  Reset();
}

void Resampler::Reset() {
  const int maxHalfTaps = HalfTaps(kMaxRatio);
  std::fill(input_.begin(), input_.end(), 0.0f);
  bufferStart_ = -maxHalfTaps;
  bufferFrames_ = static_cast<std::size_t>(maxHalfTaps);
  totalInput_ = 0;
  position_ = 0;
  fraction_ = 0.0;
}

std::size_t Resampler::Process(float* out, std::size_t frames, double ratio, FrameRing& ring,
                               bool inputEnded) {
  if (capacityFrames_ == 0) return 0;
  ratio = std::clamp(ratio, kMinRatio, kMaxRatio);
  const int halfTaps = HalfTaps(ratio);
  std::size_t produced = 0;
  while (produced < frames) {
    Compact(HalfTaps(kMaxRatio));
    const auto stillWanted = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(frames - produced) * ratio + fraction_));
    Fill(ring, position_ + halfTaps + stillWanted, inputEnded);
    const std::int64_t availableEnd = bufferStart_ + static_cast<std::int64_t>(bufferFrames_);
    std::size_t made = 0;
    while (produced < frames && position_ + halfTaps < availableEnd &&
           !(inputEnded && position_ >= totalInput_)) {
      Interpolate(out + produced * 2, ratio, halfTaps);
      Advance(ratio);
      ++produced;
      ++made;
    }
    if (made == 0) break;
  }
  return produced;
}

void Resampler::Compact(int halfTaps) {
  const std::int64_t keepFrom = position_ - halfTaps;
  if (keepFrom <= bufferStart_) return;
  const auto drop = static_cast<std::size_t>(keepFrom - bufferStart_);
  if (drop >= bufferFrames_) {
    bufferFrames_ = 0;
  } else {
    std::memmove(input_.data(), input_.data() + drop * 2, (bufferFrames_ - drop) * 2 * sizeof(float));
    bufferFrames_ -= drop;
  }
  bufferStart_ = keepFrom;
}

void Resampler::Fill(FrameRing& ring, std::int64_t lastNeeded, bool inputEnded) {
  const std::int64_t end = bufferStart_ + static_cast<std::int64_t>(bufferFrames_);
  if (lastNeeded < end) return;
  const auto wanted = std::min(static_cast<std::size_t>(lastNeeded + 1 - end),
                               capacityFrames_ - bufferFrames_);
  float* tail = input_.data() + bufferFrames_ * 2;
  const std::size_t got = ring.Read(tail, wanted);
  totalInput_ += static_cast<std::int64_t>(got);
  bufferFrames_ += got;
  if (inputEnded && got < wanted) {
    // The source is over: what follows its last frame is silence.
    std::fill(tail + got * 2, tail + wanted * 2, 0.0f);
    bufferFrames_ += wanted - got;
  }
}

void Resampler::Interpolate(float* out, double ratio, int halfTaps) const {
  const auto centre = static_cast<std::size_t>(position_ - bufferStart_);
  const float* in = input_.data();
  if (ratio == 1.0 && fraction_ == 0.0) {
    out[0] = in[centre * 2];
    out[1] = in[centre * 2 + 1];
    return;
  }
  const double step = Cutoff(ratio) * kTableResolution;
  const double tableLimit = static_cast<double>(kZeroCrossings * kTableResolution);
  double left = 0.0;
  double right = 0.0;
  double weights = 0.0;
  for (int tap = -halfTaps + 1; tap <= halfTaps; ++tap) {
    const double at = std::abs(static_cast<double>(tap) - fraction_) * step;
    if (at >= tableLimit) continue;
    const auto index = static_cast<std::size_t>(at);
    const double part = at - static_cast<double>(index);
    const double weight = kernelTable_[index] + part * (kernelTable_[index + 1] - kernelTable_[index]);
    const auto frame = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(centre) + tap) * 2;
    left += weight * in[frame];
    right += weight * in[frame + 1];
    weights += weight;
  }
  // Normalising by the weights keeps the gain exactly 1 at DC whatever the
  // phase, so a steady level does not ripple with the fractional position.
  const double scale = weights > 1e-9 ? 1.0 / weights : 0.0;
  out[0] = static_cast<float>(left * scale);
  out[1] = static_cast<float>(right * scale);
}

void Resampler::Advance(double ratio) {
  fraction_ += ratio;
  const double whole = std::floor(fraction_);
  position_ += static_cast<std::int64_t>(whole);
  fraction_ -= whole;
}

}  // namespace harkwell::audio
