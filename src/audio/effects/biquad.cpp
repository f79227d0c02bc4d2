// Biquad coefficient design (RBJ Audio EQ Cookbook) and coefficient gliding.
#include "audio/effects/biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace harkwell::audio {

// The peak magnitude is A² with A = 10^(gain/40). A gain of 6 dB gives A ≈ 1.413 and a peak of
// about 1.995, which is 6 dB.
BiquadCoefficients PeakingCoefficients(double sampleRateHz, double centerHz,
                                       double bandwidthOctaves, double q, double gainDb) {
  // A 12 kHz centre at 22050 Hz is clamped to 9922.5 Hz.
  const double center = std::clamp(centerHz, 1.0, 0.45 * sampleRateHz);
  const double a = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * std::numbers::pi * center / sampleRateHz;
  const double sinW0 = std::sin(w0);
  const double cosW0 = std::cos(w0);
  // Uses the Q form when q > 0. Otherwise it uses the cookbook bandwidth form, whose sinh term
  // turns octaves at w0 into alpha.
  const double alpha =
      q > 0.0 ? sinW0 / (2.0 * q)
              : sinW0 * std::sinh(std::numbers::ln2 / 2.0 * bandwidthOctaves * w0 / sinW0);
  // Every coefficient is divided by a0, giving the normalised a0 = 1 form. b1 and a1 come out
  // equal.
  const double a0 = 1.0 + alpha / a;
  BiquadCoefficients c;
  c.b0 = static_cast<float>((1.0 + alpha * a) / a0);
  c.b1 = static_cast<float>(-2.0 * cosW0 / a0);
  c.b2 = static_cast<float>((1.0 - alpha * a) / a0);
  c.a1 = static_cast<float>(-2.0 * cosW0 / a0);
  c.a2 = static_cast<float>((1.0 - alpha / a) / a0);
  return c;
}

// Evaluates H at z = e^{jw}, with z1 standing for z⁻¹ = e^{-jw}.
double BiquadMagnitude(const BiquadCoefficients& c, double sampleRateHz, double frequencyHz) {
  const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRateHz;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> numerator = double{c.b0} + double{c.b1} * z1 + double{c.b2} * z2;
  const std::complex<double> denominator = 1.0 + double{c.a1} * z1 + double{c.a2} * z2;
  return std::abs(numerator / denominator);
}

void GlidingBiquadCoefficients::Reset(const BiquadCoefficients& c) {
  current_ = target_ = c;
  remaining_ = 0;
}

// Increments run from current_, which may be partway through a ramp. Retargeting therefore
// continues smoothly from where the coefficients are, and a ramp of 0 or less jumps at once.
void GlidingBiquadCoefficients::SetTarget(const BiquadCoefficients& c, int rampFrames) {
  target_ = c;
  if (rampFrames <= 0) {
    Reset(c);
    return;
  }
  const auto steps = static_cast<float>(rampFrames);
  increment_.b0 = (c.b0 - current_.b0) / steps;
  increment_.b1 = (c.b1 - current_.b1) / steps;
  increment_.b2 = (c.b2 - current_.b2) / steps;
  increment_.a1 = (c.a1 - current_.a1) / steps;
  increment_.a2 = (c.a2 - current_.a2) / steps;
  remaining_ = rampFrames;
}

// Advances one frame. On the last step current_ snaps to the target, so rounding left by the
// repeated additions does not persist.
const BiquadCoefficients& GlidingBiquadCoefficients::Next() {
  if (remaining_ > 0) {
    current_.b0 += increment_.b0;
    current_.b1 += increment_.b1;
    current_.b2 += increment_.b2;
    current_.a1 += increment_.a1;
    current_.a2 += increment_.a2;
    if (--remaining_ == 0) current_ = target_;
  }
  return current_;
}

}  // namespace harkwell::audio
