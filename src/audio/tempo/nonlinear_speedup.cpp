// Energy-driven speed choice for the Speedy processor. Levels are mean-square
// powers of whole pull blocks (about 46 ms at 44.1 kHz): short enough to find
// the pauses between phrases, long enough not to react to single syllables.

#include "audio/tempo/nonlinear_speedup.h"

#include <algorithm>
#include <cmath>

namespace harkwell::audio {
namespace {

// Relative levels (dB under the recent speech level) that bound the ramp
// from "speech" to "pause".
constexpr double kSpeechBelowDb = -12.0;
constexpr double kPauseBelowDb = -30.0;
// Below this absolute power (-70 dBFS) a block is a pause whatever the level.
constexpr double kSilencePower = 1e-7;
// The speech level falls this fast in pauses, so a quieter speaker is
// followed within seconds but a pause never becomes "speech".
constexpr double kLevelDecayDbPerSecond = 1.0;
// Window of the overall-speed budget.
constexpr double kBudgetWindowSeconds = 4.0;

}  // namespace

void NonlinearSpeedup::Reset(int sampleRate) {
  sampleRate_ = sampleRate > 0 ? sampleRate : 44100;
  speechPower_ = 0.0;
  recentInputFrames_ = 0.0;
  recentOutputFrames_ = 0.0;
}

double NonlinearSpeedup::BoostForLevel(double power) const {
  if (power < kSilencePower || speechPower_ <= 0.0) {
    return power < kSilencePower ? kPauseBoost : 1.0;
  }
  const double relativeDb = 10.0 * std::log10(power / speechPower_);
  if (relativeDb >= kSpeechBelowDb) return 1.0;
  if (relativeDb <= kPauseBelowDb) return kPauseBoost;
  const double weakness = (kSpeechBelowDb - relativeDb) / (kSpeechBelowDb - kPauseBelowDb);
  return 1.0 + weakness * (kPauseBoost - 1.0);
}

void NonlinearSpeedup::UpdateSpeechLevel(double power, double seconds) {
  if (power < kSilencePower) return;
  if (power > speechPower_) {
    // Rise quickly, but not to one block's peak alone.
    speechPower_ = speechPower_ <= 0.0 ? power : speechPower_ + 0.5 * (power - speechPower_);
  } else {
    speechPower_ *= std::pow(10.0, -kLevelDecayDbPerSecond * seconds / 10.0);
  }
}

double NonlinearSpeedup::SpeedFor(const float* interleaved, std::size_t frames, int channels,
                                  double requestedSpeed, double maximumSpeed) {
  if (frames == 0 || channels <= 0) return requestedSpeed;
  const std::size_t samples = frames * static_cast<std::size_t>(channels);
  double sum = 0.0;
  for (std::size_t i = 0; i < samples; ++i) {
    sum += static_cast<double>(interleaved[i]) * interleaved[i];
  }
  const double power = sum / static_cast<double>(samples);
  const double seconds = static_cast<double>(frames) / sampleRate_;

  double boost = BoostForLevel(power);
  UpdateSpeechLevel(power, seconds);
  // Keep the recent overall speed within its allowance: long stretches of
  // pauses are not allowed to run away from what the listener asked for.
  if (boost > 1.0 && recentOutputFrames_ > 0.0 &&
      RecentSpeed() > requestedSpeed * kOverallAllowance) {
    boost = 1.0;
  }
  const double speed = std::min(requestedSpeed * boost, std::max(requestedSpeed, maximumSpeed));

  const double keep = std::exp(-seconds / kBudgetWindowSeconds);
  recentInputFrames_ = recentInputFrames_ * keep + static_cast<double>(frames);
  recentOutputFrames_ = recentOutputFrames_ * keep + static_cast<double>(frames) / speed;
  return speed;
}

double NonlinearSpeedup::RecentSpeed() const {
  return recentOutputFrames_ > 0.0 ? recentInputFrames_ / recentOutputFrames_ : 0.0;
}

}  // namespace harkwell::audio
