// FFT of real signals through a complex FFT of half the size: N real samples
// give the N/2 + 1 non-negative-frequency bins (the rest are their conjugates).
// Same scaling as Fft: forward unnormalised, inverse scaled by 1/N.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "audio/dsp/fft.h"

namespace harkwell::audio {

class RealFft {
 public:
  // `size` (real samples) must be a power of two, at least 4. Allocates.
  explicit RealFft(std::size_t size);

  std::size_t Size() const { return size_; }
  std::size_t BinCount() const { return size_ / 2 + 1; }

  // `input`: Size() samples; `spectrum`: BinCount() bins.
  void Forward(const float* input, std::complex<float>* spectrum) const;
  // `spectrum`: BinCount() bins (the imaginary parts of bin 0 and bin N/2 are
  // ignored); `output`: Size() samples. The two must not overlap.
  void Inverse(const std::complex<float>* spectrum, float* output) const;

 private:
  std::size_t size_;
  Fft half_;
  std::vector<std::complex<float>> twiddles_;  // e^(-2 pi i k / N), k = 0..N/4
};

}  // namespace harkwell::audio
