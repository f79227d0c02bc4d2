// How good a time-stretcher's output is, measured the same way for every
// stretcher (the tempo tests and the tempo benchmark share these): pre-echo
// before the attacks of a gated tone, energy off the partials of a steady
// chord, and the log-spectral distance between the output and the input at
// the same moment of the music. Signals are 44.1 kHz interleaved stereo.
#pragma once

#include <cstdint>
#include <vector>

namespace harkwell::audio::testing {

inline constexpr int kQualityRate = 44100;

// A 1 kHz tone switched on for 150 ms and off for 250 ms, with the tone's
// phase at each onset wherever the clock has it.
struct GatedTone {
  std::vector<float> stereo;
  std::vector<std::int64_t> onsets;  // input frames
};
GatedTone MakeGatedTone(double seconds);

// Energy 5 to 10 ms before each attack of the stretched gated tone, against
// the tone's own level, in dB (power mean over the onsets after the first
// two). The attack is found in the output itself: the first point near where
// the onset belongs (onset / speed) at which the level reaches half the tone's.
double PreEchoDb(const std::vector<float>& output, const GatedTone& tone, double speed);
// Where each attack was found (output frames), for the tests; -1 when none.
std::vector<std::int64_t> AttackFrames(const std::vector<float>& output, const GatedTone& tone, double speed);

// Three notes of six harmonics each, held.
struct SteadyChord {
  std::vector<float> stereo;
  std::vector<double> partialsHz;
};
SteadyChord MakeSteadyChord(double seconds);
// Share of the output's energy (middle half, left channel) further than
// 6 Hz from every partial, in dB.
double OffPartialDb(const std::vector<float>& output, const SteadyChord& chord);

// Plucked notes over a bass line with a hi-hat: something like music, with
// attacks and decays.
std::vector<float> MakePluckedMusic(double seconds);

// Mean log-spectral distance in dB between the output (2048-frame windows
// every 1024 frames) and the input at the same moment (output time x speed),
// after finding the stretcher's delay (up to 150 ms either way) from the
// level envelopes. Frames quieter than 40 dB under the loudest are skipped.
double LogSpectralDistanceDb(const std::vector<float>& output, const std::vector<float>& input, double speed);

}  // namespace harkwell::audio::testing
