// The FFT passes for CPUs with AVX2 and FMA: 8-float vectors. This file alone
// is compiled with -mavx2 -mfma; Fft picks it only when the CPU has both.
#include "audio/dsp/fft_kernels.h"

namespace harkwell::audio::fft_detail {

void TransformAvx2(const Plan& plan, std::complex<float>* data, bool inverse) {
  Transform<true>(plan, data, inverse);
}

}  // namespace harkwell::audio::fft_detail
