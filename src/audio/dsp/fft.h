// The program's own radix-2 (power-of-two size) in-place complex FFT, run as
// radix-4 passes: forward unnormalised, inverse scaled by 1/N. Twiddles and
// the bit-reversal table are computed once per size; transforms never
// allocate. Used by centre cancel, the convolution reverb, the binaural
// renderer and the stretcher.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/dsp/fft_plan.h"

namespace harkwell::audio {

// Fastest: the best kernel this CPU runs (AVX2/FMA where present).
// Portable: the baseline kernel, for comparison and testing.
enum class FftKernel { Fastest, Portable };

class Fft {
 public:
  // `size` must be a power of two, at least 2 (std::invalid_argument otherwise).
  // Building the tables allocates: construct off the audio thread.
  explicit Fft(std::size_t size, FftKernel kernel = FftKernel::Fastest);
  Fft(const Fft& other);
  Fft& operator=(const Fft& other);
  Fft(Fft&&) noexcept = default;
  Fft& operator=(Fft&&) noexcept = default;

  std::size_t Size() const { return size_; }
  // Transforms Size() values in place. Neither keeps state between calls, so
  // one Fft may serve several threads at once.
  void Forward(std::complex<float>* data) const;
  // Scaled by 1/N, so Inverse(Forward(x)) == x.
  void Inverse(std::complex<float>* data) const;

 private:
  void BuildPlan();

  std::size_t size_;
  // Per radix-4 pass: twiddles laid out for vector loads (see fft_plan.h).
  std::vector<float> twiddles_;
  // Index pairs (i, j), i < j, swapped by the bit-reversal permutation.
  std::vector<std::uint32_t> bitReversal_;
  std::vector<fft_detail::Radix4Pass> passes_;
  fft_detail::Plan plan_{};
  fft_detail::TransformFunction transform_ = nullptr;
};

}  // namespace harkwell::audio
