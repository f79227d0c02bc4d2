// Windowed-sinc resampling: each output sample is the input convolved with a
// low-pass sinc (cut-off at the lower Nyquist frequency, slightly lowered to
// leave room for the transition band) under a Kaiser window.
#include "audio/dsp/signal_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace harkwell::audio {
namespace {

constexpr double kZeroCrossings = 32.0;
constexpr double kKaiserBeta = 9.0;  // about -90 dB side lobes
constexpr double kCutoffShare = 0.95;

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

// The windowed sinc over 0..kZeroCrossings zero crossings, tabulated finely
// enough that linear interpolation between entries stays below -100 dB.
constexpr int kStepsPerCrossing = 512;

std::vector<double> KernelTable() {
  const int size = static_cast<int>(kZeroCrossings) * kStepsPerCrossing + 2;
  std::vector<double> table(static_cast<std::size_t>(size));
  const double windowNorm = BesselI0(kKaiserBeta);
  for (int i = 0; i < size; ++i) {
    const double u = static_cast<double>(i) / kStepsPerCrossing;
    const double relative = std::min(1.0, u / kZeroCrossings);
    const double window = BesselI0(kKaiserBeta * std::sqrt(1.0 - relative * relative)) / windowNorm;
    const double x = std::numbers::pi * u;
    table[static_cast<std::size_t>(i)] = (i == 0 ? 1.0 : std::sin(x) / x) * window;
  }
  return table;
}

}  // namespace

std::vector<float> ResampleSignal(const float* input, std::size_t count, double fromRateHz,
                                  double toRateHz) {
  if (count == 0 || fromRateHz <= 0.0 || toRateHz <= 0.0) return {};
  if (fromRateHz == toRateHz) return std::vector<float>(input, input + count);
  const double ratio = toRateHz / fromRateHz;
  // Cut-off as a fraction of the input rate's Nyquist frequency.
  const double cutoff = std::min(1.0, ratio) * kCutoffShare;
  const double halfWidth = kZeroCrossings / cutoff;  // in input samples
  const std::vector<double> kernel = KernelTable();
  const auto outputCount = static_cast<std::size_t>(std::ceil(static_cast<double>(count) * ratio));
  std::vector<float> output(outputCount);
  for (std::size_t n = 0; n < outputCount; ++n) {
    const double center = static_cast<double>(n) / ratio;
    const auto first = static_cast<long long>(std::ceil(center - halfWidth));
    const auto last = static_cast<long long>(std::floor(center + halfWidth));
    double sum = 0.0;
    const long long end = std::min(last, static_cast<long long>(count) - 1);
    for (long long i = std::max(0LL, first); i <= end; ++i) {
      const double position = std::abs(static_cast<double>(i) - center) * cutoff * kStepsPerCrossing;
      const auto index = static_cast<std::size_t>(position);
      if (index + 1 >= kernel.size()) continue;
      const double fraction = position - static_cast<double>(index);
      const double weight = kernel[index] + (kernel[index + 1] - kernel[index]) * fraction;
      sum += static_cast<double>(input[static_cast<std::size_t>(i)]) * cutoff * weight;
    }
    output[n] = static_cast<float>(sum);
  }
  return output;
}

}  // namespace harkwell::audio
