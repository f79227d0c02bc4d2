// The FFT passes written once over GCC vector types. Included by exactly two
// translation units, one compiled for baseline x86-64 and one for AVX2/FMA;
// everything here has internal linkage so the two builds never mix at link time.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/dsp/fft_plan.h"

namespace harkwell::audio::fft_detail {
namespace {

using Vector4 = float __attribute__((vector_size(16)));
using Mask4 = int __attribute__((vector_size(16)));
inline Vector4 SwapPairs(Vector4 v) { return __builtin_shuffle(v, Mask4{1, 0, 3, 2}); }

// 8-float vectors only where the target has registers for them.
#if defined(__AVX__)
#define HARKWELL_FFT_WIDE_VECTORS 1
using Vector8 = float __attribute__((vector_size(32)));
using Mask8 = int __attribute__((vector_size(32)));
inline Vector8 SwapPairs(Vector8 v) {
  return __builtin_shuffle(v, Mask8{1, 0, 3, 2, 5, 4, 7, 6});
}
#endif

template <typename V>
inline V Load(const float* source) {
  V value;
  std::memcpy(&value, source, sizeof(V));
  return value;
}

template <typename V>
inline void Store(float* target, V value) {
  std::memcpy(target, &value, sizeof(V));
}

// (re, im) * (wr, wi), or * conj(w) when `Conjugate`; see Radix4Pass for the
// twiddle layout.
template <bool Conjugate, typename V>
inline V MultiplyComplex(V value, V realTwice, V signedImaginary) {
  if constexpr (Conjugate) {
    return value * realTwice - SwapPairs(value) * signedImaginary;
  } else {
    return value * realTwice + SwapPairs(value) * signedImaginary;
  }
}

// -i * v for the forward transform, +i * v for the inverse.
template <bool Inverse, typename V>
inline V RotateQuarter(V value) {
  V sign;
  for (std::size_t lane = 0; lane < sizeof(V) / sizeof(float); ++lane) {
    const bool evenLane = lane % 2 == 0;
    sign[lane] = (evenLane != Inverse) ? 1.0f : -1.0f;
  }
  return SwapPairs(value) * sign;
}

template <bool Inverse, typename V>
void Radix4PassVector(float* data, std::size_t size, const Radix4Pass& pass) {
  constexpr std::size_t kFloats = sizeof(V) / sizeof(float);
  const std::size_t quarter = pass.quarter;
  const std::size_t quarterFloats = 2 * quarter;
  const float* w1Real = pass.twiddles;
  const float* w1Imag = w1Real + quarterFloats;
  for (std::size_t block = 0; block < 2 * size; block += 4 * quarterFloats) {
    float* a = data + block;
    float* b = a + quarterFloats;
    float* c = b + quarterFloats;
    float* d = c + quarterFloats;
    for (std::size_t j = 0; j < quarterFloats; j += kFloats) {
      // In bit-reversed order the four quarters hold the sub-transforms of the
      // samples with index 0, 2, 1 and 3 modulo 4.
      // w^2j and w^3j are derived from w^j in registers: loading three
      // tables would push the data of the large sizes out of the L1 cache.
      const V w1r = Load<V>(w1Real + j);
      const V w1i = Load<V>(w1Imag + j);
      const V w2r = w1r * w1r - w1i * w1i;
      const V w2i = (w1r + w1r) * w1i;
      const V w3r = w1r * w2r - w1i * w2i;
      const V w3i = w1r * w2i + w1i * w2r;
      const V even0 = Load<V>(a + j);
      const V even2 = MultiplyComplex<Inverse>(Load<V>(b + j), w2r, w2i);
      const V odd1 = MultiplyComplex<Inverse>(Load<V>(c + j), w1r, w1i);
      const V odd3 = MultiplyComplex<Inverse>(Load<V>(d + j), w3r, w3i);
      const V sum02 = even0 + even2;
      const V difference02 = even0 - even2;
      const V sum13 = odd1 + odd3;
      const V rotated13 = RotateQuarter<Inverse>(odd1 - odd3);
      Store(a + j, sum02 + sum13);
      Store(b + j, difference02 + rotated13);
      Store(c + j, sum02 - sum13);
      Store(d + j, difference02 - rotated13);
    }
  }
}

// The first passes have only unit twiddles: adds and lane shuffles of pairs
// of complex values, no multiplies.
inline Vector4 LowHalves(Vector4 a, Vector4 b) { return __builtin_shuffle(a, b, Mask4{0, 1, 4, 5}); }
inline Vector4 HighHalves(Vector4 a, Vector4 b) { return __builtin_shuffle(a, b, Mask4{2, 3, 6, 7}); }

template <bool Inverse, typename V>
void Radix2LastPassVector(float* data, std::size_t size, const float* twiddles) {
  constexpr std::size_t kFloats = sizeof(V) / sizeof(float);
  const float* realTwice = twiddles;
  const float* signedImaginary = twiddles + size;
  float* upper = data + size;
  for (std::size_t j = 0; j < size; j += kFloats) {
    const V even = Load<V>(data + j);
    const V odd = MultiplyComplex<Inverse>(Load<V>(upper + j), Load<V>(realTwice + j),
                                           Load<V>(signedImaginary + j));
    Store(data + j, even + odd);
    Store(upper + j, even - odd);
  }
}

template <bool Inverse, bool Wide>
void Radix2LastPass(float* data, std::size_t size, const float* twiddles) {
  if (size == 2) {
    const float aRe = data[0], aIm = data[1];
    data[0] = aRe + data[2];
    data[1] = aIm + data[3];
    data[2] = aRe - data[2];
    data[3] = aIm - data[3];
    return;
  }
#if defined(HARKWELL_FFT_WIDE_VECTORS)
  if (Wide && size >= 8) {
    Radix2LastPassVector<Inverse, Vector8>(data, size, twiddles);
    return;
  }
#endif
  Radix2LastPassVector<Inverse, Vector4>(data, size, twiddles);
}

template <bool Inverse>
void Radix4FirstPass(float* data, std::size_t size) {
  for (std::size_t i = 0; i < 2 * size; i += 8) {
    const Vector4 ab = Load<Vector4>(data + i);
    const Vector4 cd = Load<Vector4>(data + i + 4);
    const Vector4 ac = LowHalves(ab, cd);
    const Vector4 bd = HighHalves(ab, cd);
    const Vector4 sums = ac + bd;               // {a + b, c + d}
    const Vector4 differences = ac - bd;        // {a - b, c - d}
    const Vector4 rotated = RotateQuarter<Inverse>(differences);
    const Vector4 left = LowHalves(sums, differences);   // {a + b, a - b}
    const Vector4 right = HighHalves(sums, rotated);     // {c + d, -+i (c - d)}
    Store(data + i, left + right);
    Store(data + i + 4, left - right);
  }
}

// The first radix-4 pass done before the bit-reversal permutation instead of
// after it: the four points it combines then lie a quarter of the transform
// apart (x[r], x[r + N/4], x[r + N/2], x[r + 3N/4]), so it runs on whole
// vectors without lane shuffles, and each result is left in the slot the
// permutation moves to where the pass after it would have written it.
template <bool Inverse, typename V>
void Radix4PassBeforeReversal(float* data, std::size_t size) {
  constexpr std::size_t kFloats = sizeof(V) / sizeof(float);
  const std::size_t quarterFloats = size / 2;
  float* a = data;
  float* c = a + quarterFloats;  // x[r + N/4]
  float* b = c + quarterFloats;  // x[r + N/2]
  float* d = b + quarterFloats;  // x[r + 3N/4]
  for (std::size_t j = 0; j < quarterFloats; j += kFloats) {
    const V even0 = Load<V>(a + j);
    const V even2 = Load<V>(b + j);
    const V odd1 = Load<V>(c + j);
    const V odd3 = Load<V>(d + j);
    const V sum02 = even0 + even2;
    const V difference02 = even0 - even2;
    const V sum13 = odd1 + odd3;
    const V rotated13 = RotateQuarter<Inverse>(odd1 - odd3);
    Store(a + j, sum02 + sum13);
    Store(b + j, difference02 + rotated13);
    Store(c + j, sum02 - sum13);
    Store(d + j, difference02 - rotated13);
  }
}

// Moves each complex value as one 64-bit word.
inline void BitReverse(const Plan& plan, std::complex<float>* data) {
  const std::uint32_t* pairs = plan.swapPairs;
  auto* raw = reinterpret_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < plan.swapCount; ++i) {
    unsigned char* first = raw + 8 * std::size_t{pairs[2 * i]};
    unsigned char* second = raw + 8 * std::size_t{pairs[2 * i + 1]};
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, first, 8);
    std::memcpy(&b, second, 8);
    std::memcpy(first, &b, 8);
    std::memcpy(second, &a, 8);
  }
}

template <bool Inverse, bool Wide>
void RunPasses(const Plan& plan, float* data, bool firstPassDone) {
  for (std::size_t p = 0; p < plan.passCount; ++p) {
    const Radix4Pass& pass = plan.passes[p];
    if (pass.quarter == 1) {
      if (!firstPassDone) Radix4FirstPass<Inverse>(data, plan.size);
      continue;
    }
#if defined(HARKWELL_FFT_WIDE_VECTORS)
    if (Wide && pass.quarter >= 4) {
      Radix4PassVector<Inverse, Vector8>(data, plan.size, pass);
      continue;
    }
#endif
    Radix4PassVector<Inverse, Vector4>(data, plan.size, pass);
  }
  if (plan.finalRadix2Twiddles != nullptr) {
    Radix2LastPass<Inverse, Wide>(data, plan.size, plan.finalRadix2Twiddles);
  }
}

template <bool Inverse, bool Wide>
void RunTransform(const Plan& plan, std::complex<float>* data) {
  // std::complex<float> is layout-compatible with float[2].
  float* raw = reinterpret_cast<float*>(data);
  bool firstPassDone = false;
#if defined(HARKWELL_FFT_WIDE_VECTORS)
  if (Wide && plan.size >= 16) {
    Radix4PassBeforeReversal<Inverse, Vector8>(raw, plan.size);
    firstPassDone = true;
  }
#endif
  if (!firstPassDone && plan.size >= 8) {
    Radix4PassBeforeReversal<Inverse, Vector4>(raw, plan.size);
    firstPassDone = true;
  }
  BitReverse(plan, data);
  RunPasses<Inverse, Wide>(plan, raw, firstPassDone);
}

template <bool Wide>
void Transform(const Plan& plan, std::complex<float>* data, bool inverse) {
  if (inverse) {
    RunTransform<true, Wide>(plan, data);
    float* raw = reinterpret_cast<float*>(data);
    const float scale = 1.0f / static_cast<float>(plan.size);
    for (std::size_t i = 0; i < 2 * plan.size; ++i) raw[i] *= scale;
  } else {
    RunTransform<false, Wide>(plan, data);
  }
}

}  // namespace
}  // namespace harkwell::audio::fft_detail
