// Throughput of each built-in effect and of all of them in series, on 44.1 kHz
// stereo noise in 512-frame blocks. Prints frames per second and the
// real-time factor (seconds of audio processed per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "audio/effects/compressor.h"
#include "audio/effects/dx8_reverb.h"
#include "audio/effects/echo.h"
#include "audio/effects/effect_parameters.h"
#include "audio/effects/freeverb.h"
#include "audio/effects/i3dl2_reverb.h"
#include "audio/effects/peaking_eq.h"
#include "audio/effects/stereo_width.h"
#include "audio/effects/volume_stage.h"

namespace harkwell::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::size_t kBlockFrames = 512;

// Makes `blocks` blocks of interleaved stereo noise, uniform in ±0.5 with a fixed seed: 64 blocks
// are 65,536 floats.
std::vector<float> NoiseBlocks(std::size_t blocks) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
  std::vector<float> samples(blocks * kBlockFrames * kChannels);
  for (float& sample : samples) sample = distribution(generator);
  return samples;
}

// Every effect switched on with settings that keep it from bypassing itself.
std::unique_ptr<EffectProcessor> Configured(std::unique_ptr<EffectProcessor> effect) {
  using namespace effect_parameter;
  // The same six table parameters go to whichever effect is passed in, whatever its type.
  effect->SetTableParameter(kEqBass, 6.0f);
  effect->SetTableParameter(kEqMid, -3.0f);
  effect->SetTableParameter(kEqTreble, 4.0f);
  effect->SetTableParameter(kEqPreamp, -3.0f);
  effect->SetTableParameter(kStereoWidth, 150.0f);
  effect->SetTableParameter(kVolume, 0.8f);
  // Prepare comes after the parameters are set, at 44.1 kHz stereo.
  effect->Prepare(kRate, kChannels);
  return effect;
}

// Cycles through the 64 noise blocks, copying one into a working block before each pass; block 63
// starts at float 64,512 and ends exactly at 65,536, so the wrap at 64 never reads past the input.
void RunBlocks(benchmark::State& state, const std::vector<EffectProcessor*>& chain) {
  const std::vector<float> input = NoiseBlocks(64);
  std::vector<float> block(kBlockFrames * kChannels);
  std::size_t next = 0;
  for (auto _ : state) {
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(next * block.size()), block.size(),
                block.begin());
    // Effects run in place in chain order, each taking the one before's output.
    for (EffectProcessor* effect : chain) effect->Process(block.data(), kBlockFrames, kChannels);
    benchmark::DoNotOptimize(block.data());
    next = (next + 1) % 64;
  }
  // Both counters are totals that kIsRate divides by the measured time; realtime_factor is audio
  // seconds per second, e.g. 88.2 million frames in one second is a factor of 2,000.
  const auto frames = static_cast<double>(state.iterations()) * kBlockFrames;
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] =
      benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// One benchmark per effect type: the effect is default-constructed, configured and run alone.
template <typename Effect>
void BM_Effect(benchmark::State& state) {
  auto effect = Configured(std::make_unique<Effect>());
  RunBlocks(state, {effect.get()});
}

void BM_AllInSeries(benchmark::State& state) {
  // `owned` keeps the effects alive; `chain` holds only raw pointers to them, so `owned` must
  // outlive RunBlocks.
  std::vector<std::unique_ptr<EffectProcessor>> owned;
  owned.push_back(Configured(std::make_unique<I3dl2Reverb>()));  // the costliest reverb
  owned.push_back(Configured(std::make_unique<Echo>()));
  owned.push_back(Configured(std::make_unique<Equalizer>()));
  owned.push_back(Configured(std::make_unique<Compressor>()));
  owned.push_back(Configured(std::make_unique<StereoWidth>()));
  owned.push_back(Configured(std::make_unique<VolumeStage>()));
  std::vector<EffectProcessor*> chain;
  for (const auto& effect : owned) chain.push_back(effect.get());
  RunBlocks(state, chain);
}

// Name replaces the template-derived benchmark name in the report.
BENCHMARK(BM_Effect<Freeverb>)->Name("Freeverb");
BENCHMARK(BM_Effect<Dx8Reverb>)->Name("Dx8Reverb");
BENCHMARK(BM_Effect<I3dl2Reverb>)->Name("I3dl2Reverb");
BENCHMARK(BM_Effect<Echo>)->Name("Echo");
BENCHMARK(BM_Effect<Equalizer>)->Name("Equalizer(preamp+3 bands)");
BENCHMARK(BM_Effect<Compressor>)->Name("Compressor");
BENCHMARK(BM_Effect<StereoWidth>)->Name("StereoWidth");
BENCHMARK(BM_Effect<VolumeStage>)->Name("VolumeStage");
BENCHMARK(BM_AllInSeries)->Name("AllBuiltInEffectsInSeries");

}  // namespace
}  // namespace harkwell::audio

BENCHMARK_MAIN();
