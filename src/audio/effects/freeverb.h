// Freeverb: the classic Schroeder/Moorer reverb of eight damped comb filters
// and four all-passes per side, the right side spread by 23 samples. Streams
// wider than stereo are reverberated in channel pairs; a lone channel as mono.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"

namespace harkwell::audio {

inline constexpr int kFreeverbModeNormal = 0;
inline constexpr int kFreeverbModeFreeze = 1;  // tail held forever, input muted

struct FreeverbParameters {
  float dryMix = 0.7f;    // 0..1, gain of the untouched signal
  float wetMix = 0.9f;    // 0..3, gain of the reverberated signal
  float roomSize = 0.5f;  // 0..1, longer tail as it grows
  float damp = 0.5f;      // 0..1, high frequencies die faster as it grows
  float width = 1.0f;     // 0..1, stereo width of the tail
  int mode = kFreeverbModeNormal;
};

// The record for the table's mix, room and damp percentages:
// dry = 1 - mix/100, wet = mix/100 × 3, room = room/100, damp = damp/100.
FreeverbParameters FreeverbParametersFromTable(float mixPercent, float roomPercent,
                                               float dampPercent);

class Freeverb final : public EffectProcessor {
 public:
  Freeverb();

  void SetParameters(const FreeverbParameters& parameters);
  FreeverbParameters Parameters() const;

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  // Reverb Mix, Reverb Room and Reverb Damp; each updates its record fields.
  bool SetTableParameter(int id, float value) override;

 private:
  struct Comb {
    std::vector<float> buffer;
    std::size_t index = 0;
    float filterStore = 0.0f;
  };
  struct AllPass {
    std::vector<float> buffer;
    std::size_t index = 0;
  };
  struct Side {
    std::array<Comb, 8> combs;
    std::array<AllPass, 4> allPasses;
  };
  struct Pair {
    Side left;
    Side right;
  };

  static float ProcessSide(Side& side, float input, float feedback, float damp);
  void UpdateTargets();

  std::atomic<float> dryMix_, wetMix_, roomSize_, damp_, width_;
  std::atomic<int> mode_;
  std::vector<Pair> pairs_;
  LinearSmoother inputGain_, dryGain_, wetMain_, wetCross_, feedback_, dampAmount_;
  int rampFrames_ = 1;
  int channels_ = 0;
  float tableMixPercent_, tableRoomPercent_, tableDampPercent_;
};

}  // namespace harkwell::audio
