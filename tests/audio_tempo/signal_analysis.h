// Test helpers: generated signals and the measurements the tempo tests make
// on a processor's output (precise frequency, largest sample step, draining).
#pragma once

#include <cstddef>
#include <vector>

#include "audio/audio_source.h"

namespace harkwell::audio::testing {

// Interleaved sine; channel c has amplitude `amplitude` / (c + 1).
std::vector<float> Sine(double hz, double seconds, int sampleRate, int channels,
                        float amplitude = 0.5f);

// Frequency of one channel between two frames, from the interpolated times of
// its first and last rising zero crossings (with hysteresis, so low-level
// ripple near zero is not counted). 0 when fewer than two crossings.
double MeasureFrequency(const std::vector<float>& interleaved, int channels, int channel,
                        int sampleRate, std::size_t fromFrame, std::size_t toFrame);

double Cents(double measuredHz, double expectedHz);

// Largest absolute difference between neighbouring samples of one channel.
float LargestStep(const std::vector<float>& interleaved, int channels, int channel,
                  std::size_t fromFrame, std::size_t toFrame);

// Reads the source in `chunkFrames` pieces until it delivers less than asked
// or `maximumFrames` are collected.
std::vector<float> Drain(AudioSource& source, std::size_t chunkFrames,
                         std::size_t maximumFrames);

}  // namespace harkwell::audio::testing
