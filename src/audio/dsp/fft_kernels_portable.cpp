// The FFT passes for any x86-64 (SSE2) or other target: 4-float vectors.
#include "audio/dsp/fft_kernels.h"

namespace harkwell::audio::fft_detail {

void TransformPortable(const Plan& plan, std::complex<float>* data, bool inverse) {
  Transform<false>(plan, data, inverse);
}

}  // namespace harkwell::audio::fft_detail
