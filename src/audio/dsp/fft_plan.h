// The precomputed tables an FFT of one size runs on, and the transform kernels
// that walk them (a portable build and an AVX2/FMA build chosen at run time).
// Internal to the FFT: other code uses audio/dsp/fft.h.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>

namespace harkwell::audio::fft_detail {

// One radix-4 decimation-in-time pass combining four sub-transforms of
// `quarter` points. `twiddles` holds w^j, j < quarter, w = e^(-2 pi i /
// (4 quarter)), as a "real part twice" array {wr, wr, ...} of 2 * quarter
// floats followed by a "signed imaginary" array {-wi, wi, ...}, so a vector
// complex multiply is two multiplies and one pair swap whatever the vector
// width. The pass derives w^2j and w^3j from w^j.
struct Radix4Pass {
  std::size_t quarter = 0;
  const float* twiddles = nullptr;
};

struct Plan {
  std::size_t size = 0;
  const std::uint32_t* swapPairs = nullptr;  // 2 * swapCount indices
  std::size_t swapCount = 0;
  const Radix4Pass* passes = nullptr;
  std::size_t passCount = 0;
  // log2(size) odd: a last radix-2 pass joins the two halves; its twiddles
  // w^j (w = e^(-2 pi i / size), j < size / 2) in the Radix4Pass layout.
  // Null when log2(size) is even.
  const float* finalRadix2Twiddles = nullptr;
};

using TransformFunction = void (*)(const Plan& plan, std::complex<float>* data,
                                   bool inverse);

void TransformPortable(const Plan& plan, std::complex<float>* data, bool inverse);
void TransformAvx2(const Plan& plan, std::complex<float>* data, bool inverse);

}  // namespace harkwell::audio::fft_detail
