// Packs N real samples as N/2 complex values, transforms them, and separates
// the even and odd halves with one twiddle per bin pair (and back).
#include "audio/dsp/real_fft.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace harkwell::audio {
namespace {

using Complex = std::complex<float>;

// Plain complex arithmetic: std::complex's operator* checks for NaN and calls
// a library routine, which is far slower in these loops.
inline Complex Multiply(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline Complex Conjugate(Complex a) { return {a.real(), -a.imag()}; }
inline Complex TimesI(Complex a) { return {-a.imag(), a.real()}; }
inline Complex TimesMinusI(Complex a) { return {a.imag(), -a.real()}; }

std::size_t CheckedHalf(std::size_t size) {
  if (size < 4 || (size & (size - 1)) != 0) {
    throw std::invalid_argument("real FFT size must be a power of two of at least 4");
  }
  return size / 2;
}

}  // namespace

RealFft::RealFft(std::size_t size) : size_(size), half_(CheckedHalf(size)) {
  twiddles_.resize(size / 4 + 1);
  for (std::size_t k = 0; k < twiddles_.size(); ++k) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
    twiddles_[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }
}

void RealFft::Forward(const float* input, Complex* spectrum) const {
  const std::size_t half = size_ / 2;
  std::memcpy(static_cast<void*>(spectrum), input, size_ * sizeof(float));
  half_.Forward(spectrum);
  const Complex first = spectrum[0];
  spectrum[0] = {first.real() + first.imag(), 0.0f};
  spectrum[half] = {first.real() - first.imag(), 0.0f};
  for (std::size_t k = 1; k <= half / 2; ++k) {
    const Complex packed = spectrum[k];
    const Complex mirrored = Conjugate(spectrum[half - k]);
    const Complex even = (packed + mirrored) * 0.5f;
    const Complex odd = TimesMinusI(packed - mirrored) * 0.5f;
    const Complex rotatedOdd = Multiply(twiddles_[k], odd);
    spectrum[k] = even + rotatedOdd;
    spectrum[half - k] = Conjugate(even - rotatedOdd);
  }
}

void RealFft::Inverse(const Complex* spectrum, float* output) const {
  const std::size_t half = size_ / 2;
  // std::complex<float> is layout-compatible with float[2].
  auto* packed = reinterpret_cast<Complex*>(output);
  const float first = spectrum[0].real();
  const float last = spectrum[half].real();
  packed[0] = {(first + last) * 0.5f, (first - last) * 0.5f};
  for (std::size_t k = 1; k <= half / 2; ++k) {
    const Complex bin = spectrum[k];
    const Complex mirrored = Conjugate(spectrum[half - k]);
    const Complex even = (bin + mirrored) * 0.5f;
    const Complex odd = Multiply(Conjugate(twiddles_[k]), bin - mirrored) * 0.5f;
    packed[k] = even + TimesI(odd);
    packed[half - k] = Conjugate(even) + TimesI(Conjugate(odd));
  }
  half_.Inverse(packed);
}

}  // namespace harkwell::audio
