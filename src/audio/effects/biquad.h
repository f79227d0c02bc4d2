// A second-order IIR section (direct form I) whose coefficients can glide
// linearly to new ones; used by the peaking equaliser bands.
#pragma once

namespace harkwell::audio {

// Normalised coefficients (a0 = 1).
struct BiquadCoefficients {
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// The RBJ cookbook peaking filter. The bandwidth (octaves) sets the width
// unless `q` is above 0. The centre is kept below 0.45 × the sample rate: a
// band set for a higher rate (12 kHz treble on a 22.05 kHz stream) would
// otherwise turn unstable.
BiquadCoefficients PeakingCoefficients(double sampleRateHz, double centerHz,
                                       double bandwidthOctaves, double q, double gainDb);

// Magnitude response of `c` at `frequencyHz`, as a linear factor.
double BiquadMagnitude(const BiquadCoefficients& c, double sampleRateHz, double frequencyHz);

struct BiquadState {
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

  float Process(const BiquadCoefficients& c, float x) {
    const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Coefficients moving linearly from the current set to a target over a fixed
// number of frames. Peaking sections of the same centre all lie inside the
// stability triangle, which is convex, so every set on the way is stable too.
class GlidingBiquadCoefficients {
 public:
  void Reset(const BiquadCoefficients& c);
  void SetTarget(const BiquadCoefficients& c, int rampFrames);
  const BiquadCoefficients& Next();
  const BiquadCoefficients& Current() const { return current_; }
  bool IsRamping() const { return remaining_ > 0; }

 private:
  BiquadCoefficients current_, target_, increment_;
  int remaining_ = 0;
};

}  // namespace harkwell::audio
