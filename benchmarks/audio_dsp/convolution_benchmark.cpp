// The convolution reverb alone with a 2 s stereo response at 44.1 kHz:
// "realtime_x" is seconds of stereo audio processed per second of CPU time
// (the reference, real time, is 1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/effects/convolution_reverb.h"

namespace {

using harkwell::audio::ConvolutionReverb;

constexpr int kRateHz = 44100;

void ConvolutionReverbTwoSecondResponse(benchmark::State& state) {
  // Frames per Process call, 512 or 4,096 from the Arg list below; the response length stays 2 s
  // either way.
  const auto callFrames = static_cast<std::size_t>(state.range(0));
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  const std::size_t responseFrames = 2 * kRateHz;
  std::vector<float> response(2 * responseFrames);
  for (std::size_t i = 0; i < responseFrames; ++i) {
    // Envelope from 1 down to about 0.0025 (e^-6) at the last frame, under noise scaled to ±0.05.
    const float decay = std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(responseFrames));
    response[2 * i] = 0.05f * value(generator) * decay;
    response[2 * i + 1] = 0.05f * value(generator) * decay;
  }
  ConvolutionReverb reverb;
  reverb.LoadImpulseResponse(response.data(), responseFrames, 2, kRateHz);
  reverb.Prepare(kRateHz, 2);
  reverb.SetParameters({50.0f, 0.0f});
  std::vector<float> block(2 * callFrames);
  // The block is filled once and processed in place, so each iteration convolves the previous
  // iteration's output.
  for (float& sample : block) sample = 0.1f * value(generator);
  for (auto _ : state) {
    reverb.Process(block.data(), callFrames, 2);
    benchmark::DoNotOptimize(block.data());
  }
  // Seconds of audio processed: iterations × callFrames / 44,100; kIsRate turns the total into a
  // rate, e.g. 100 calls of 4,096 frames are about 9.3 s of audio.
  const double audioSeconds =
      static_cast<double>(state.iterations()) * static_cast<double>(callFrames) / kRateHz;
  state.counters["realtime_x"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK(ConvolutionReverbTwoSecondResponse)->Arg(512)->Arg(4096);

}  // namespace
