// A reverb with the I3DL2 (Interactive 3D Audio Level 2) parameters: room
// level and its high-frequency attenuation, early reflections with their
// delay, a late reverb with its delay, decay time and HF ratio, diffusion and
// density. The output is the dry signal plus the room's reflected sound.
#pragma once

#include <atomic>
#include <vector>

#include "audio/effects/dsp_support.h"
#include "audio/effects/effect_processor.h"
#include "audio/effects/reverb_network.h"

namespace harkwell::audio {

struct I3dl2ReverbParameters {
  int roomMb = -1000;              // -10000..0, level of all reflected sound
  int roomHfMb = 0;                // -10000..0, its extra attenuation at the HF reference
  float roomRolloffFactor = 0.0f;  // 0..10, distance roll-off (no distance here: stored only)
  float decayTimeSeconds = 1.49f;  // 0.1..20, RT60 of the late reverb
  float decayHfRatio = 0.83f;  // 0.1..2, HF decay time / decay time; above 1 acts as 1
  int reflectionsMb = -2602;       // -10000..1000, early reflections against the room level
  float reflectionsDelaySeconds = 0.007f;  // 0..0.3, first reflection after the dry sound
  int reverbMb = 200;                      // -10000..2000, late reverb against the room level
  float reverbDelaySeconds = 0.011f;       // 0..0.1, late reverb after the first reflection
  float diffusionPercent = 100.0f;         // 0..100, echo density of the late reverb
  float densityPercent = 100.0f;           // 0..100, modal density of the late reverb
  float hfReferenceHz = 5000.0f;           // 20..20000
};

class I3dl2Reverb final : public EffectProcessor {
 public:
  I3dl2Reverb();

  void SetParameters(const I3dl2ReverbParameters& parameters);
  I3dl2ReverbParameters Parameters() const;

  bool Prepare(int sampleRateHz, int channels) override;
  void Reset() override;
  void Process(float* interleaved, std::size_t frames, int channels) noexcept override;
  // I3DL2 Room (converted to whole millibels), Decay, Diffusion and Density.
  bool SetTableParameter(int id, float value) override;

 private:
  struct Pair {
    DelayLine leftInput, rightInput;
    float leftRoomHf = 0.0f, rightRoomHf = 0.0f;
    AllPassDiffuser leftDiffuser, rightDiffuser;
    FeedbackDelayNetwork network;
  };
  struct Frame {
    float reflected = 0.0f, early = 0.0f, late = 0.0f, roomHf = 0.0f;
    float diffusion = 0.0f, reflectionsDelay = 0.0f, lateDelay = 0.0f;
  };

  void UpdateTargets(const I3dl2ReverbParameters& p);
  void ProcessPair(Pair& pair, const Frame& f, float& left, float& right) const;

  std::atomic<int> roomMb_, roomHfMb_, reflectionsMb_, reverbMb_;
  std::atomic<float> roomRolloffFactor_, decayTimeSeconds_, decayHfRatio_, reflectionsDelaySeconds_,
      reverbDelaySeconds_, diffusionPercent_, densityPercent_, hfReferenceHz_;
  std::vector<Pair> pairs_;
  LinearSmoother roomGain_, reflectionsGain_, reverbGain_, roomHfCoefficient_, diffusion_;
  LinearSmoother reflectionsDelayFrames_, lateDelayFrames_;
  int sampleRateHz_ = 0;
  int rampFrames_ = 1;
  int channels_ = 0;
};

}  // namespace harkwell::audio
