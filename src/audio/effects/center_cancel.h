// Centre cancel: removes (positive amounts) or keeps only (negative amounts)
// what is common to both channels of a stereo stream. Negative amounts narrow
// the image in the time domain; positive ones suppress, bin by bin, the parts
// of the spectrum that are level- and phase-alike in both channels (voice in
// most mixes), with a 4096-frame analysis window and a 4096-frame delay.
#pragma once

#include <atomic>
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace harkwell::audio {

class Fft;

struct CenterCancelParameters {
  float amountPercent = 0.0f;  // -100 (mid only) .. 0 (off) .. 100 (centre removed)
};

class CenterCancel {
 public:
  static constexpr std::size_t kFrameSize = 4096;
  static constexpr std::size_t kHopSize = kFrameSize / 4;

  CenterCancel();
  ~CenterCancel();
  CenterCancel(const CenterCancel&) = delete;
  CenterCancel& operator=(const CenterCancel&) = delete;

  // Off the audio thread: allocates the spectral state once (any sample
  // rate: the frame is counted in samples) and clears it for a new stream.
  bool Prepare(int sampleRateHz, int channels);
  void Reset();

  void SetParameters(const CenterCancelParameters& parameters);
  CenterCancelParameters Parameters() const;

  // Audio thread; stereo only, other channel counts pass unchanged. Positive
  // amounts before Prepare pass unchanged too.
  void Process(float* interleaved, std::size_t frames, int channels) noexcept;

 private:
  void ProcessTimeDomain(float* interleaved, std::size_t frames, float amount) const;
  void ProcessSpectral(float* interleaved, std::size_t frames, float amount);
  void TransformFrame(float amount);

  std::atomic<float> amountPercent_{0.0f};
  std::unique_ptr<Fft> fft_;
  std::vector<float> window_;
  std::vector<float> inputLeft_, inputRight_;
  std::size_t fill_ = 0;
  std::vector<std::complex<float>> work_;
  std::vector<float> ringLeft_, ringRight_;  // 2 * kFrameSize each
  std::size_t readCounter_ = 0;
  std::size_t ready_ = 0;
  float overlapGain_ = 0.0f;
  bool spectralRunning_ = false;
};

}  // namespace harkwell::audio
