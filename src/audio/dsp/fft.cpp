// Builds the per-size tables of the FFT (bit-reversal swaps, radix-4 twiddles
// computed in double precision) and picks the fastest kernel the CPU runs.
#include "audio/dsp/fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace harkwell::audio {
namespace {

bool IsPowerOfTwo(std::size_t value) { return value >= 2 && (value & (value - 1)) == 0; }

std::uint32_t ReverseBits(std::uint32_t value, unsigned bitCount) {
  std::uint32_t reversed = 0;
  for (unsigned bit = 0; bit < bitCount; ++bit) {
    reversed = (reversed << 1) | ((value >> bit) & 1u);
  }
  return reversed;
}

// Writes w^j, j < count, w = e^(-2 pi i / period), as {wr, wr, ...} then
// {-wi, wi, ...} (the layout of fft_detail::Radix4Pass).
void WriteTwiddles(float* target, std::size_t count, std::size_t period) {
  float* signedImaginary = target + 2 * count;
  for (std::size_t j = 0; j < count; ++j) {
    const double angle =
        -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(period);
    const auto wr = static_cast<float>(std::cos(angle));
    const auto wi = static_cast<float>(std::sin(angle));
    target[2 * j] = wr;
    target[2 * j + 1] = wr;
    signedImaginary[2 * j] = -wi;
    signedImaginary[2 * j + 1] = wi;
  }
}

fft_detail::TransformFunction ChooseKernel(FftKernel kernel) {
  if (kernel == FftKernel::Portable) return fft_detail::TransformPortable;
#if defined(__x86_64__) && defined(HARKWELL_FFT_HAVE_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    return fft_detail::TransformAvx2;
  }
#endif
  return fft_detail::TransformPortable;
}

}  // namespace

Fft::Fft(std::size_t size, FftKernel kernel) : size_(size) {
  if (!IsPowerOfTwo(size) || size > (std::size_t{1} << 30)) {
    throw std::invalid_argument("FFT size must be a power of two of at least 2");
  }
  unsigned bitCount = 0;
  while ((std::size_t{1} << bitCount) < size) ++bitCount;

  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t j = ReverseBits(i, bitCount);
    if (i < j) {
      bitReversal_.push_back(i);
      bitReversal_.push_back(j);
    }
  }

  // Radix-4 passes over quarters 1, 4, 16... and, when log2(size) is odd, a
  // last radix-2 pass: it runs on full-width vectors, unlike a radix-2 first.
  std::size_t twiddleFloats = 0;
  for (std::size_t quarter = 1; 4 * quarter <= size; quarter *= 4) twiddleFloats += 4 * quarter;
  const bool finalRadix2 = bitCount % 2 == 1;
  twiddles_.resize(twiddleFloats + (finalRadix2 ? 2 * size : 0));
  std::size_t offset = 0;
  for (std::size_t quarter = 1; 4 * quarter <= size; quarter *= 4) {
    WriteTwiddles(twiddles_.data() + offset, quarter, 4 * quarter);
    offset += 4 * quarter;
  }
  if (finalRadix2) WriteTwiddles(twiddles_.data() + offset, size / 2, size);
  BuildPlan();
  transform_ = ChooseKernel(kernel);
}

Fft::Fft(const Fft& other)
    : size_(other.size_),
      twiddles_(other.twiddles_),
      bitReversal_(other.bitReversal_),
      transform_(other.transform_) {
  BuildPlan();
}

Fft& Fft::operator=(const Fft& other) {
  if (this != &other) {
    size_ = other.size_;
    twiddles_ = other.twiddles_;
    bitReversal_ = other.bitReversal_;
    transform_ = other.transform_;
    BuildPlan();
  }
  return *this;
}

// The plan points into this object's own tables, so it is rebuilt whenever
// the tables are copied (moving a vector keeps its buffer, so moves are fine).
void Fft::BuildPlan() {
  passes_.clear();
  std::size_t offset = 0;
  for (std::size_t quarter = 1; 4 * quarter <= size_; quarter *= 4) {
    passes_.push_back({quarter, twiddles_.data() + offset});
    offset += 4 * quarter;
  }
  plan_.size = size_;
  plan_.swapPairs = bitReversal_.data();
  plan_.swapCount = bitReversal_.size() / 2;
  plan_.passes = passes_.data();
  plan_.passCount = passes_.size();
  plan_.finalRadix2Twiddles = offset < twiddles_.size() ? twiddles_.data() + offset : nullptr;
}

void Fft::Forward(std::complex<float>* data) const { transform_(plan_, data, false); }

void Fft::Inverse(std::complex<float>* data) const { transform_(plan_, data, true); }

}  // namespace harkwell::audio
