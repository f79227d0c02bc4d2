// The FFT's time per complex single-precision transform beside FFTW's
// (FFTW_MEASURE plan, in place, same size). Both run in turn inside each
// iteration, so the two figures and their ratio see the same machine load.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "audio/dsp/fft.h"
#include "audio/dsp/real_fft.h"

namespace {

using harkwell::audio::Fft;
using harkwell::audio::FftKernel;
using harkwell::audio::RealFft;
using Clock = std::chrono::steady_clock;

constexpr int kTransformsPerBatch = 64;

std::vector<std::complex<float>> RandomSignal(std::size_t size) {
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<std::complex<float>> signal(size);
  for (auto& sample : signal) sample = {value(generator), value(generator)};
  return signal;
}

// Times one batch of in-place transforms. The data is restored before each
// transform (for both libraries alike) so values never grow to infinities;
// the time of the restoring copies alone is measured too and taken off.
template <typename Transform>
double BatchSeconds(std::complex<float>* data, const std::vector<std::complex<float>>& source,
                    Transform transform) {
  const auto start = Clock::now();
  for (int i = 0; i < kTransformsPerBatch; ++i) {
    std::memcpy(static_cast<void*>(data), source.data(), source.size() * sizeof(source[0]));
    transform();
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void FftBesideFftw(benchmark::State& state, FftKernel kernel) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto source = RandomSignal(size);
  const Fft fft(size, kernel);
  std::vector<std::complex<float>> ours(size);

  auto* theirs = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(size));
  auto* theirsRaw = reinterpret_cast<fftwf_complex*>(theirs);
  fftwf_plan plan = fftwf_plan_dft_1d(static_cast<int>(size), theirsRaw, theirsRaw, FFTW_FORWARD,
                                      FFTW_MEASURE);
  double ourSeconds = 0.0;
  double fftwSeconds = 0.0;
  for (auto _ : state) {
    const double copies = BatchSeconds(ours.data(), source, [] {});
    const double mine =
        std::max(0.0, BatchSeconds(ours.data(), source, [&] { fft.Forward(ours.data()); }) - copies);
    fftwSeconds += std::max(0.0, BatchSeconds(theirs, source, [&] { fftwf_execute(plan); }) - copies);
    ourSeconds += mine;
    state.SetIterationTime(std::max(mine, 1e-12) / kTransformsPerBatch);
  }
  const double transforms = static_cast<double>(state.iterations()) * kTransformsPerBatch;
  state.counters["harkwell_ns"] = ourSeconds / transforms * 1e9;
  state.counters["fftw_ns"] = fftwSeconds / transforms * 1e9;
  state.counters["ratio"] = ourSeconds / fftwSeconds;
  fftwf_destroy_plan(plan);
  fftwf_free(theirs);
}

void RealFftForward(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const RealFft fft(size);
  std::vector<float> input(size, 0.25f);
  std::vector<std::complex<float>> spectrum(fft.BinCount());
  for (auto _ : state) {
    fft.Forward(input.data(), spectrum.data());
    benchmark::DoNotOptimize(spectrum.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(FftBesideFftw, fastest, FftKernel::Fastest)
    ->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime();
BENCHMARK_CAPTURE(FftBesideFftw, portable, FftKernel::Portable)
    ->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime();
BENCHMARK(RealFftForward)->Arg(2048)->Arg(4096);

}  // namespace
