// Band-limited sample-rate conversion of a whole signal held in memory (an
// impulse response), by Kaiser-windowed sinc interpolation. Off the audio
// thread only: it allocates and costs about 64 multiply-adds per output sample.
#pragma once

#include <cstddef>
#include <vector>

namespace harkwell::audio {

// Returns `input` converted from `fromRateHz` to `toRateHz` (both > 0); the
// length scales with the rate ratio. Content above the lower Nyquist
// frequency is filtered out rather than folded back.
std::vector<float> ResampleSignal(const float* input, std::size_t count, double fromRateHz,
                                  double toRateHz);

}  // namespace harkwell::audio
