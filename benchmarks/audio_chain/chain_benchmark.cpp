// Cost of the whole DSP chain with every effect on (Freeverb, echo, EQ,
// compressor, stereo width, spectral centre cancel, convolution with a 2 s
// stereo response, binaural 3D, volume stage), each in its crossfading slot
// as the chain installs it, on 44.1 kHz stereo in 512-frame blocks. Prints the
// real-time factor beside the frame rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "audio/chain/chain_slot.h"
#include "audio/effects/center_cancel.h"
#include "audio/effects/compressor.h"
#include "audio/effects/convolution_reverb.h"
#include "audio/effects/echo.h"
#include "audio/effects/effect_parameters.h"
#include "audio/effects/freeverb.h"
#include "audio/effects/peaking_eq.h"
#include "audio/effects/spatial_audio.h"
#include "audio/effects/stereo_width.h"
#include "audio/effects/volume_stage.h"

namespace harkwell::audio {
namespace {

// Sample rate in hertz: it sets the response length, the source length and the divisor that turns
// frames into seconds of audio.
constexpr int kRate = 44100;
constexpr std::size_t kBlockFrames = 512;

// Interleaved stereo response of `frames` frames from Gaussian noise under an envelope falling
// from 1 to about 0.05 (e^-3) at the end; the fixed seed gives every run the same response.
std::vector<float> DecayingNoise(std::size_t frames) {
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  std::vector<float> ir(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    const float envelope = std::exp(-3.0f * static_cast<float>(f) / static_cast<float>(frames));
    ir[f * 2] = noise(random) * envelope;
    ir[f * 2 + 1] = noise(random) * envelope;
  }
  return ir;
}

void BM_WholeChainEveryEffectOn(benchmark::State& state) {
  auto convolution = std::make_shared<ConvolutionReverb>();
  const std::vector<float> ir = DecayingNoise(2 * kRate);
  // The count passed is frames, not floats: 88,200 frames for the 176,400-float vector; a refusal
  // ends the benchmark before any timing.
  if (!convolution->LoadImpulseResponse(ir.data(), 2 * kRate, 2, kRate)) {
    state.SkipWithError("impulse response refused");
    return;
  }
  auto spatial = std::make_shared<SpatialAudio>();
  auto centerCancel = std::make_shared<CenterCancel>();
  centerCancel->SetParameters({100.0f});  // the spectral (costly) path
  auto width = std::make_shared<StereoWidth>();
  width->SetWidthPercent(150.0f);
  auto equalizer = std::make_shared<Equalizer>();
  equalizer->SetTableParameter(effect_parameter::kEqBass, 6.0f);
  equalizer->SetTableParameter(effect_parameter::kEqTreble, -4.0f);
  auto volume = std::make_shared<VolumeStage>();
  volume->SetVolume(0.8f);

  std::vector<std::shared_ptr<ChainSlot>> slots;
  // Slots run in this list order on every block, each effect taking the previous one's output;
  // unconfigured effects keep their defaults.
  for (auto effect : {WrapChainEffect(std::make_shared<Freeverb>()), WrapChainEffect(std::make_shared<Echo>()),
                      WrapChainEffect(equalizer), WrapChainEffect(std::make_shared<Compressor>()),
                      WrapChainEffect(width), WrapChainEffect(centerCancel), WrapChainEffect(convolution),
                      WrapChainEffect(spatial), WrapChainEffect(volume)}) {
    slots.push_back(std::make_shared<ChainSlot>(effect));
    // One refusal skips the whole benchmark before timing starts.
    if (!slots.back()->Prepare(kRate, 2, false)) {
      state.SkipWithError("an effect refused 44.1 kHz stereo (is the SOFA file installed?)");
      return;
    }
  }

  // One second of source (44,100 frames): a 440 Hz tone on the left and 660 Hz on the right, each
  // at amplitude 0.3.
  std::vector<float> source(kRate * 2);
  for (std::size_t f = 0; f < source.size() / 2; ++f) {
    const double t = static_cast<double>(f) / kRate;
    source[f * 2] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440.0 * t));
    source[f * 2 + 1] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 660.0 * t));
  }
  std::vector<float> block(kBlockFrames * 2);
  std::size_t at = 0;
  for (auto _ : state) {
    std::copy_n(source.begin() + static_cast<long>(at * 2), block.size(), block.begin());
    // Wrapping at 44,100 - 512 = 43,588 keeps every start low enough for a full block: after
    // 43,520 the next start is 44,032 mod 43,588 = 444.
    at = (at + kBlockFrames) % (source.size() / 2 - kBlockFrames);
    for (auto& slot : slots) slot->Process(block.data(), kBlockFrames, 2);
    benchmark::DoNotOptimize(block.data());
  }
  // With kIsRate each total is divided by the measured time, so realtime_factor is seconds of
  // audio per second; above 1 means faster than real time.
  const double frames = static_cast<double>(state.iterations()) * kBlockFrames;
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeChainEveryEffectOn)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace harkwell::audio

BENCHMARK_MAIN();
