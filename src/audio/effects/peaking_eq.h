// One peaking equaliser band (RBJ cookbook biquad: centre frequency, bandwidth
// in octaves or Q, gain in dB) on every channel, and the three-band equaliser
// with preamp that the DSP chain installs.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "audio/effects/biquad.h"
#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"
#include "audio/effects/volume_effect.h"

namespace harkwell::audio {

struct PeakingEqParameters {
  float centerHz = 1000.0f;       // 1..20000 (kept below 0.45 × the sample rate)
  float bandwidthOctaves = 2.5f;  // 0.1..10, used while q is 0
  float q = 0.0f;                 // 0 = use the bandwidth, else 0.1..100
  float gainDb = 0.0f;            // -24..24
};

class PeakingEq final : public EffectProcessor {
 public:
  // `gainParameterId` is the table row that drives the gain (EQ Bass, Mid or
  // Treble), or -1 for a band the table does not drive.
  explicit PeakingEq(int gainParameterId = -1);

  void SetParameters(const PeakingEqParameters& parameters);
  PeakingEqParameters Parameters() const;

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  bool SetTableParameter(int id, float value) override;  // the band's gain row

 private:
  BiquadCoefficients DesignFromRecord() const;
  void KeepHistory(const float* interleaved, std::size_t frames);

  int gainParameterId_;
  std::atomic<float> centerHz_, bandwidthOctaves_, q_, gainDb_;
  PeakingEqParameters designed_;  // the record the target coefficients came from
  GlidingBiquadCoefficients coefficients_;
  std::vector<BiquadState> states_;
  int sampleRateHz_ = 0;
  int rampFrames_ = 1;
  int channels_ = 0;
};

// The equaliser of the DSP chain: preamp (10^(dB/20)) followed by bass, mid
// and treble peaking bands of 2.5 octaves. The centre frequencies are settings
// taken when the equaliser is installed, hence a separate setter.
class Equalizer final : public EffectProcessor {
 public:
  static constexpr float kBandwidthOctaves = 2.5f;
  static constexpr float kDefaultBassHz = 50.0f;
  static constexpr float kDefaultMidHz = 1000.0f;
  static constexpr float kDefaultTrebleHz = 12000.0f;

  Equalizer();

  void SetCenterFrequencies(float bassHz, float midHz, float trebleHz);
  VolumeEffect& Preamp() { return preamp_; }
  PeakingEq& Band(std::size_t index) { return bands_.at(index); }

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  // EQ Preamp, EQ Bass, EQ Mid and EQ Treble.
  bool SetTableParameter(int id, float value) override;

 private:
  VolumeEffect preamp_;
  std::array<PeakingEq, 3> bands_;
};

}  // namespace harkwell::audio
