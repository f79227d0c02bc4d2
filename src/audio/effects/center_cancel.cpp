// Centre cancel: the time-domain mid blend for negative amounts and the
// short-time spectral suppression (Hann window, hop N/4, both channels packed
// into one complex FFT) for positive amounts.
#include "audio/effects/center_cancel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/dsp/fft.h"

namespace harkwell::audio {
namespace {

using Complex = std::complex<float>;

inline Complex Conjugate(Complex a) { return {a.real(), -a.imag()}; }
inline Complex TimesMinusI(Complex a) { return {a.imag(), -a.real()}; }
inline Complex TimesI(Complex a) { return {-a.imag(), a.real()}; }

// Squared magnitude. The magnitudes here are square roots of it: std::abs
// goes through hypot, whose care against overflow and underflow costs far
// more than this loop needs for sums of a few thousand audio samples.
inline float Power(Complex a) { return a.real() * a.real() + a.imag() * a.imag(); }

// Cosine of the phase difference of two bins; a zero bin counts as phase 0.
inline float CosPhaseDifference(Complex left, Complex right) {
  const float powers = Power(left) * Power(right);
  if (powers > 0.0f) {
    return (left.real() * right.real() + left.imag() * right.imag()) / std::sqrt(powers);
  }
  return std::cos(std::arg(left) - std::arg(right));
}

}  // namespace

CenterCancel::CenterCancel() = default;
CenterCancel::~CenterCancel() = default;

bool CenterCancel::Prepare(int sampleRateHz, int channels) {
  if (sampleRateHz < 1000 || sampleRateHz > 768000 || channels < 1) return false;
  if (!fft_) {
    fft_ = std::make_unique<Fft>(kFrameSize);
    window_.resize(kFrameSize);
    double squareSum = 0.0;
    for (std::size_t i = 0; i < kFrameSize; ++i) {
      window_[i] = static_cast<float>(
          0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                static_cast<double>(kFrameSize - 1))));
      squareSum += static_cast<double>(window_[i]) * window_[i];
    }
    // Analysis and synthesis both apply the window; at a hop of N/4 the
    // squared windows overlap to squareSum / hop, which this undoes so the
    // parts of the spectrum that are kept keep their level.
    overlapGain_ = static_cast<float>(static_cast<double>(kHopSize) / squareSum);
    inputLeft_.resize(kFrameSize);
    inputRight_.resize(kFrameSize);
    work_.resize(kFrameSize);
    ringLeft_.resize(2 * kFrameSize);
    ringRight_.resize(2 * kFrameSize);
  }
  Reset();
  return true;
}

void CenterCancel::Reset() {
  std::fill(inputLeft_.begin(), inputLeft_.end(), 0.0f);
  std::fill(inputRight_.begin(), inputRight_.end(), 0.0f);
  std::fill(ringLeft_.begin(), ringLeft_.end(), 0.0f);
  std::fill(ringRight_.begin(), ringRight_.end(), 0.0f);
  fill_ = 0;
  readCounter_ = 0;
  ready_ = 0;
  spectralRunning_ = false;
}

void CenterCancel::SetParameters(const CenterCancelParameters& parameters) {
  if (std::isnan(parameters.amountPercent)) return;
  amountPercent_.store(std::clamp(parameters.amountPercent, -100.0f, 100.0f),
                       std::memory_order_relaxed);
}

CenterCancelParameters CenterCancel::Parameters() const {
  return {amountPercent_.load(std::memory_order_relaxed)};
}

void CenterCancel::Process(float* interleaved, std::size_t frames, int channels) noexcept {
  if (channels != 2) return;
  const float amount = amountPercent_.load(std::memory_order_relaxed) / 100.0f;
  if (amount > 0.0f) {
    if (!fft_) return;
    ProcessSpectral(interleaved, frames, amount);
    return;
  }
  // Leaving the spectral path: when it is entered again it must start empty
  // rather than replay what it held from long ago.
  if (spectralRunning_) Reset();
  if (amount < 0.0f) ProcessTimeDomain(interleaved, frames, amount);
}

void CenterCancel::ProcessTimeDomain(float* interleaved, std::size_t frames, float amount) const {
  const float sideGain = 1.0f + amount;
  for (std::size_t i = 0; i < frames; ++i) {
    float* frame = interleaved + 2 * i;
    const float mid = (frame[0] + frame[1]) * 0.5f;
    frame[0] = (frame[0] - mid) * sideGain + mid;
    frame[1] = (frame[1] - mid) * sideGain + mid;
  }
}

void CenterCancel::ProcessSpectral(float* interleaved, std::size_t frames, float amount) {
  spectralRunning_ = true;
  const std::size_t ringSize = 2 * kFrameSize;
  for (std::size_t i = 0; i < frames; ++i) {
    float* frame = interleaved + 2 * i;
    const float left = frame[0];
    const float right = frame[1];
    // The output is taken before this frame's input is analysed, so it runs
    // exactly kFrameSize frames behind the input.
    if (ready_ == 0) {
      frame[0] = 0.0f;
      frame[1] = 0.0f;
    } else {
      const std::size_t position = readCounter_ % ringSize;
      frame[0] = ringLeft_[position];
      frame[1] = ringRight_[position];
      ringLeft_[position] = 0.0f;
      ringRight_[position] = 0.0f;
      ++readCounter_;
      --ready_;
    }
    inputLeft_[fill_] = left;
    inputRight_[fill_] = right;
    if (++fill_ == kFrameSize) {
      TransformFrame(amount);
      std::copy(inputLeft_.begin() + kHopSize, inputLeft_.end(), inputLeft_.begin());
      std::copy(inputRight_.begin() + kHopSize, inputRight_.end(), inputRight_.begin());
      fill_ = kFrameSize - kHopSize;
    }
  }
}

// Both channels go through one complex FFT (left as the real part, right as
// the imaginary part) and come back the same way: their spectra are
// Hermitian, so they separate exactly.
void CenterCancel::TransformFrame(float amount) {
  const std::size_t n = kFrameSize;
  for (std::size_t i = 0; i < n; ++i) {
    work_[i] = {inputLeft_[i] * window_[i], inputRight_[i] * window_[i]};
  }
  fft_->Forward(work_.data());
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const Complex packed = work_[k];
    const Complex mirrored = Conjugate(work_[(n - k) % n]);
    Complex left = (packed + mirrored) * 0.5f;
    Complex right = TimesMinusI(packed - mirrored) * 0.5f;
    const Complex mid = (left + right) * 0.5f;
    const Complex side = (left - right) * 0.5f;
    const float midMagnitude = std::sqrt(Power(mid));
    const float total = midMagnitude + std::sqrt(Power(side));
    if (total >= 1e-10f) {
      const float centreShare = midMagnitude / (total + 1e-10f);
      const float phaseAlike = CosPhaseDifference(left, right) * 0.5f + 0.5f;
      const float keep = std::max(0.0f, 1.0f - (phaseAlike * 0.3f + centreShare * 0.7f) * amount);
      left = keep * mid + side;
      right = keep * mid - side;
    }
    work_[k] = left + TimesI(right);
    if (k > 0 && k < n / 2) work_[n - k] = Conjugate(left) + TimesI(Conjugate(right));
  }
  fft_->Inverse(work_.data());
  const std::size_t ringSize = 2 * kFrameSize;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t position = (readCounter_ + j) % ringSize;
    const float gain = window_[j] * overlapGain_;
    ringLeft_[position] += work_[j].real() * gain;
    ringRight_[position] += work_[j].imag() * gain;
  }
  ready_ += kHopSize;
}

}  // namespace harkwell::audio
