// Uniformly partitioned FFT convolution (overlap-save with a frequency-domain
// delay line): a long filter costs one forward and one inverse FFT per block
// plus one spectral multiply-add per partition. The input history does not
// depend on the filter, so one input can be filtered by several filters (two
// ears of a binaural source) and a filter can change between blocks.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "audio/dsp/real_fft.h"

namespace harkwell::audio {

// The spectra of one filter cut into partitions of `fft.Size() / 2` taps.
// Built off the audio thread (allocates).
class PartitionedFilter {
 public:
  PartitionedFilter() = default;
  // `taps` may be null when `tapCount` is 0 (an empty filter: silence).
  PartitionedFilter(const RealFft& fft, const float* taps, std::size_t tapCount);

  std::size_t PartitionCount() const { return partitionCount_; }
  std::size_t BinStride() const { return binStride_; }
  const float* Real(std::size_t partition) const { return real_.data() + partition * binStride_; }
  const float* Imag(std::size_t partition) const { return imag_.data() + partition * binStride_; }

 private:
  std::size_t partitionCount_ = 0;
  std::size_t binStride_ = 0;
  std::vector<float> real_;
  std::vector<float> imag_;
};

// The delay line of input spectra of one signal, and the filtering of it.
// Construct and Clear off the audio thread or between blocks; PushBlock and
// Filter never allocate.
class ConvolutionInput {
 public:
  // `fft` must outlive this object; blocks are fft.Size() / 2 samples.
  // `partitionCapacity`: the longest filter (in partitions) it will serve.
  ConvolutionInput(const RealFft& fft, std::size_t partitionCapacity);

  std::size_t BlockFrames() const { return blockFrames_; }
  std::size_t PartitionCapacity() const { return capacity_; }

  void Clear();
  // Adds the newest BlockFrames() samples to the history.
  void PushBlock(const float* block);
  // Writes BlockFrames() samples: the newest block of the input convolved
  // with `filter` (its first PartitionCapacity() partitions).
  void Filter(const PartitionedFilter& filter, float* output);

 private:
  const RealFft* fft_;
  std::size_t blockFrames_;
  std::size_t binCount_;
  std::size_t binStride_;
  std::size_t capacity_;
  std::size_t newest_ = 0;
  std::vector<float> window_;  // the two newest blocks, oldest first
  std::vector<float> historyReal_;
  std::vector<float> historyImag_;
  std::vector<float> sumReal_;
  std::vector<float> sumImag_;
  std::vector<std::complex<float>> spectrum_;
  std::vector<float> time_;
};

}  // namespace harkwell::audio
