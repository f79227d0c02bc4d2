// Overlap-save partitioned convolution: each block's spectrum is taken over
// the last two blocks, multiplied with every partition's spectrum against the
// input spectrum as old as that partition, and the second half kept.
#include "audio/dsp/partitioned_convolver.h"

#include <algorithm>
#include <cstring>

namespace harkwell::audio {
namespace {

// Spectra are stored split (real and imaginary arrays) and padded to whole
// vectors, so the multiply-add below runs on full SIMD registers.
constexpr std::size_t kVectorFloats = 4;
// Spectra are padded to a multiple of eight floats, which is also a multiple of kVectorFloats, so
// MultiplyAdd always gets a count it can step through in whole vectors.
constexpr std::size_t kPaddingFloats = 8;

// Rounds up to the next multiple of eight: 257 bins become 264, 256 stay 256, and 0 stays 0.
std::size_t PaddedBins(std::size_t binCount) {
  return (binCount + kPaddingFloats - 1) / kPaddingFloats * kPaddingFloats;
}

using Vector = float __attribute__((vector_size(kVectorFloats * sizeof(float))));

// Going through memcpy lets the loads and stores work on float data that only has float alignment.
inline Vector LoadVector(const float* source) {
  Vector value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

inline void StoreVector(float* target, Vector value) { std::memcpy(target, &value, sizeof value); }

// sum += x * h over `count` complex values (count a multiple of kVectorFloats).
void MultiplyAdd(const float* xReal, const float* xImag, const float* hReal, const float* hImag,
                 float* sumReal, float* sumImag, std::size_t count) {
  // Lanes past the real bin count hold zeros in both the filter and the history, so they add
  // nothing to the sums that Filter reads back.
  for (std::size_t k = 0; k < count; k += kVectorFloats) {
    const Vector xr = LoadVector(xReal + k);
    const Vector xi = LoadVector(xImag + k);
    const Vector hr = LoadVector(hReal + k);
    const Vector hi = LoadVector(hImag + k);
    StoreVector(sumReal + k, LoadVector(sumReal + k) + xr * hr - xi * hi);
    StoreVector(sumImag + k, LoadVector(sumImag + k) + xr * hi + xi * hr);
  }
}

}  // namespace

// Example: 1000 taps with 256-frame blocks give 4 partitions, and the last one holds 232 taps.
// With 0 taps there are no partitions, so `taps` is never read.
PartitionedFilter::PartitionedFilter(const RealFft& fft, const float* taps, std::size_t tapCount) {
  const std::size_t blockFrames = fft.Size() / 2;
  partitionCount_ = (tapCount + blockFrames - 1) / blockFrames;
  binStride_ = PaddedBins(fft.BinCount());
  real_.assign(partitionCount_ * binStride_, 0.0f);
  imag_.assign(partitionCount_ * binStride_, 0.0f);
  // Each partition fills only the first half of the FFT window and leaves zeros after it, so
  // circular wrap-around lands only in the output half that Filter throws away.
  std::vector<float> padded(fft.Size());
  std::vector<std::complex<float>> spectrum(fft.BinCount());
  for (std::size_t p = 0; p < partitionCount_; ++p) {
    std::fill(padded.begin(), padded.end(), 0.0f);
    const std::size_t first = p * blockFrames;
    const std::size_t count = std::min(blockFrames, tapCount - first);
    std::copy_n(taps + first, count, padded.begin());
    fft.Forward(padded.data(), spectrum.data());
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
      real_[p * binStride_ + k] = spectrum[k].real();
      imag_[p * binStride_ + k] = spectrum[k].imag();
    }
  }
}

// The capacity is at least 1, so the modulo in PushBlock and Filter never divides by zero.
ConvolutionInput::ConvolutionInput(const RealFft& fft, std::size_t partitionCapacity)
    : fft_(&fft),
      blockFrames_(fft.Size() / 2),
      binCount_(fft.BinCount()),
      binStride_(PaddedBins(fft.BinCount())),
      capacity_(std::max<std::size_t>(partitionCapacity, 1)),
      window_(fft.Size()),
      historyReal_(capacity_ * binStride_),
      historyImag_(capacity_ * binStride_),
      sumReal_(binStride_),
      sumImag_(binStride_),
      spectrum_(fft.BinCount()),
      time_(fft.Size()) {}

void ConvolutionInput::Clear() {
  std::fill(window_.begin(), window_.end(), 0.0f);
  std::fill(historyReal_.begin(), historyReal_.end(), 0.0f);
  std::fill(historyImag_.begin(), historyImag_.end(), 0.0f);
  newest_ = 0;
}

void ConvolutionInput::PushBlock(const float* block) {
  // Moves the previous newest block into the older half before the new block is copied in, so the
  // window always holds the last two blocks.
  std::memmove(window_.data(), window_.data() + blockFrames_, blockFrames_ * sizeof(float));
  std::memcpy(window_.data() + blockFrames_, block, blockFrames_ * sizeof(float));
  fft_->Forward(window_.data(), spectrum_.data());
  // The slot index advances before the write. Slots not yet written since Clear stay zero and act
  // as silent past input.
  newest_ = (newest_ + 1) % capacity_;
  float* real = historyReal_.data() + newest_ * binStride_;
  float* imag = historyImag_.data() + newest_ * binStride_;
  for (std::size_t k = 0; k < binCount_; ++k) {
    real[k] = spectrum_[k].real();
    imag[k] = spectrum_[k].imag();
  }
}

void ConvolutionInput::Filter(const PartitionedFilter& filter, float* output) {
  std::fill(sumReal_.begin(), sumReal_.end(), 0.0f);
  std::fill(sumImag_.begin(), sumImag_.end(), 0.0f);
  // A filter with more partitions than the capacity is cut short. Only bins that both strides hold
  // are multiplied.
  const std::size_t partitions = std::min(filter.PartitionCount(), capacity_);
  const std::size_t bins = std::min(binStride_, filter.BinStride());
  for (std::size_t p = 0; p < partitions; ++p) {
    // Partition p is paired with the input spectrum p blocks old. With capacity 4 and newest 1, p
    // = 0..3 gives slots 1, 0, 3, 2.
    const std::size_t slot = (newest_ + capacity_ - p) % capacity_;
    MultiplyAdd(historyReal_.data() + slot * binStride_, historyImag_.data() + slot * binStride_,
                filter.Real(p), filter.Imag(p), sumReal_.data(), sumImag_.data(), bins);
  }
  for (std::size_t k = 0; k < binCount_; ++k) spectrum_[k] = {sumReal_[k], sumImag_[k]};
  fft_->Inverse(spectrum_.data(), time_.data());
  // Only the second half is free of circular aliasing, so it is kept as the output block.
  std::memcpy(output, time_.data() + blockFrames_, blockFrames_ * sizeof(float));
}

}  // namespace harkwell::audio
