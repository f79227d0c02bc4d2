// Checks the complex and real FFTs against a direct DFT computed in double
// precision, and that the inverse undoes the forward transform.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

#include "audio/dsp/fft.h"
#include "audio/dsp/real_fft.h"

namespace harkwell::audio {

// Defined in the same namespace as FftKernel, and outside the unnamed one, so that GoogleTest can
// find it by argument-dependent lookup and print a readable kernel name in failure messages.
void PrintTo(FftKernel kernel, std::ostream* out) {
  *out << (kernel == FftKernel::Fastest ? "fastest kernel" : "portable kernel");
}

namespace {

using ComplexDouble = std::complex<double>;

// Reference O(n²) DFT in double with the negative-exponent (forward) sign. The root for input j at
// bin k is at index j·k mod n, kept by adding k at each step and masking with n − 1, which works
// only when n is a power of two. For example, n = 8 and k = 3 visit roots 0, 3, 6, 1, 4, 7, 2, 5.
std::vector<ComplexDouble> DirectDft(const std::vector<std::complex<float>>& input) {
  const std::size_t n = input.size();
  std::vector<ComplexDouble> roots(n);
  for (std::size_t k = 0; k < n; ++k) {
    // roots[k] = e^(−2πik/n), computed once and shared by every output bin.
    roots[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
  }
  std::vector<ComplexDouble> output(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Plain arithmetic: std::complex's checked multiply makes 8192 points slow.
    double sumReal = 0.0;
    double sumImag = 0.0;
    std::size_t rootIndex = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double re = input[j].real(), im = input[j].imag();
      sumReal += re * roots[rootIndex].real() - im * roots[rootIndex].imag();
      sumImag += re * roots[rootIndex].imag() + im * roots[rootIndex].real();
      // The mask replaces a modulo and keeps rootIndex below n.
      rootIndex = (rootIndex + k) & (n - 1);
    }
    output[k] = {sumReal, sumImag};
  }
  return output;
}

// Ratio of the L2 norms, √(Σ|actual − expected|² / Σ|expected|²). For example, an error energy of
// 1e-10 against an energy of 1 gives 1e-5. Only expected.size() elements are read, so actual must
// be at least that long. The template lets float, double and real float vectors be compared alike,
// with reals taken as having zero imaginary part.
template <typename A, typename B>
double RelativeError(const std::vector<A>& actual, const std::vector<B>& expected) {
  double errorEnergy = 0.0;
  double energy = 0.0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    errorEnergy += std::norm(ComplexDouble(actual[i]) - ComplexDouble(expected[i]));
    energy += std::norm(ComplexDouble(expected[i]));
  }
  return std::sqrt(errorEnergy / energy);
}

// Deterministic for a given seed, with both parts in [-1, 1).
std::vector<std::complex<float>> RandomSignal(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<std::complex<float>> signal(size);
  // In a braced initialiser the two draws are evaluated left to right, so the real part always
  // takes the first value.
  for (auto& sample : signal) sample = {value(generator), value(generator)};
  return signal;
}

class FftKernels : public ::testing::TestWithParam<FftKernel> {};

TEST_P(FftKernels, MatchDirectDftAndRoundTripForEverySize) {
  // Thirteen sizes, 2, 4, …, 8192.
  for (std::size_t size = 2; size <= 8192; size *= 2) {
    SCOPED_TRACE(size);
    // Seeding with the size gives each size different but reproducible data.
    const auto input = RandomSignal(size, static_cast<unsigned>(size));
    const Fft fft(size, GetParam());
    auto spectrum = input;
    fft.Forward(spectrum.data());
    EXPECT_LT(RelativeError(spectrum, DirectDft(input)), 1e-5);

    auto roundTrip = spectrum;
    fft.Inverse(roundTrip.data());
    // Comparing directly with the input requires Inverse to apply the 1/N scaling itself.
    EXPECT_LT(RelativeError(roundTrip, input), 1e-6);
  }
}

// The fastest kernel is the AVX2 one on most machines; the portable one must
// be just as right for the machines without it.
INSTANTIATE_TEST_SUITE_P(AllKernels, FftKernels,
                         ::testing::Values(FftKernel::Fastest, FftKernel::Portable),
                         [](const ::testing::TestParamInfo<FftKernel>& param) {
                           // These strings become the instantiation suffixes in test names, so
                           // they must be valid identifier parts.
                           return param.param == FftKernel::Fastest ? "Fastest" : "Portable";
                         });

TEST(Fft, InverseIsTheScaledConjugateTransform) {
  // Inverse(X) = conj(Forward(conj(X))) / N: checks the inverse's own twiddle
  // direction, not only that it undoes the forward transform.
  const std::size_t size = 512;
  const auto input = RandomSignal(size, 7);
  const Fft fft(size);
  auto viaInverse = input;
  fft.Inverse(viaInverse.data());
  std::vector<std::complex<float>> conjugated(size);
  for (std::size_t i = 0; i < size; ++i) conjugated[i] = std::conj(input[i]);
  const auto reference = DirectDft(conjugated);
  std::vector<ComplexDouble> expected(size);
  // The 1/N factor is applied here to the double reference, so this checks the scaling as well as
  // the twiddle direction.
  for (std::size_t i = 0; i < size; ++i) expected[i] = std::conj(reference[i]) / static_cast<double>(size);
  EXPECT_LT(RelativeError(viaInverse, expected), 1e-5);
}

TEST(Fft, CopiesTransformIndependently) {
  const auto input = RandomSignal(256, 3);
  std::vector<std::complex<float>> expected = input;
  Fft original(256);
  original.Forward(expected.data());
  Fft copy(original);
  original = Fft(64);  // the copy must not point into the replaced tables
  auto actual = input;
  copy.Forward(actual.data());
  // Exact equality: the copy must give bit-identical output from the same input.
  EXPECT_EQ(actual, expected);
}

TEST(Fft, RejectsSizesThatAreNotPowersOfTwo) {
  // 0 and 1 are rejected along with sizes that are not powers of two.
  for (std::size_t size : {0u, 1u, 3u, 12u, 1000u}) {
    EXPECT_THROW(Fft{size}, std::invalid_argument) << size;
  }
  // RealFft also rejects 2, so the real test below starts at 4.
  EXPECT_THROW(RealFft{2}, std::invalid_argument);
  EXPECT_THROW(RealFft{24}, std::invalid_argument);
}

TEST(RealFft, MatchesDirectDftAndRoundTrips) {
  for (std::size_t size = 4; size <= 8192; size *= 2) {
    SCOPED_TRACE(size);
    // The seed is offset by one so the real test does not reuse the complex test's data, and only
    // the real parts are kept.
    const auto complexInput = RandomSignal(size, static_cast<unsigned>(size) + 1);
    std::vector<float> input(size);
    std::vector<std::complex<float>> asComplex(size);
    for (std::size_t i = 0; i < size; ++i) {
      input[i] = complexInput[i].real();
      asComplex[i] = input[i];
    }
    const RealFft fft(size);
    std::vector<std::complex<float>> spectrum(fft.BinCount());
    fft.Forward(input.data(), spectrum.data());
    auto expected = DirectDft(asComplex);
    // The reference is cut to the same number of leading bins the real transform returns.
    expected.resize(fft.BinCount());
    EXPECT_LT(RelativeError(spectrum, expected), 1e-5);

    std::vector<float> roundTrip(size);
    fft.Inverse(spectrum.data(), roundTrip.data());
    EXPECT_LT(RelativeError(roundTrip, input), 1e-6);
  }
}

}  // namespace
}  // namespace harkwell::audio
