// The program's own radix-2 in-place complex FFT: forward unnormalised, inverse
// scaled by 1/N. Twiddles and the bit-reversal table are computed once per
// size; transforms never allocate. Used by centre cancel, the convolution
// reverb and the stretcher.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace harkwell::audio {

class Fft {
 public:
  // `size` must be a power of two, at least 2.
  explicit Fft(std::size_t size);
  std::size_t Size() const { return size_; }
  void Forward(std::complex<float>* data) const;
  // Scaled by 1/N, so Inverse(Forward(x)) == x.
  void Inverse(std::complex<float>* data) const;

 private:
  std::size_t size_;
  std::vector<std::complex<float>> twiddles_;
  std::vector<std::uint32_t> bitReversal_;
};

}  // namespace harkwell::audio
