// The nonlinear speed-up of the Speedy processor: pauses and weak passages
// (low short-time energy against the recent speech level) are played faster
// than the requested speed, speech keeps it, and a budget keeps the overall
// speed close to the request.
#pragma once

#include <cstddef>

namespace harkwell::audio {

class NonlinearSpeedup {
 public:
  // Pauses at most this much faster than speech.
  static constexpr double kPauseBoost = 2.0;
  // The recent overall speed may exceed the request by at most this factor.
  static constexpr double kOverallAllowance = 1.25;

  void Reset(int sampleRate);
  // The speed for the block just read; never above `maximumSpeed`.
  double SpeedFor(const float* interleaved, std::size_t frames, int channels,
                  double requestedSpeed, double maximumSpeed);
  // Source frames per output frame over the last few seconds, 0 before any
  // block was seen.
  double RecentSpeed() const;

 private:
  double BoostForLevel(double power) const;
  void UpdateSpeechLevel(double power, double seconds);

  int sampleRate_ = 44100;
  double speechPower_ = 0.0;
  double recentInputFrames_ = 0.0;
  double recentOutputFrames_ = 0.0;
};

}  // namespace harkwell::audio
