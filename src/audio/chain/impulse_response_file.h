// Reading an impulse response for the convolution reverb from an audio file:
// decoded whole to float frames, refused when empty or beyond 100 MiB.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace harkwell::audio {

struct DecodedImpulse {
  std::vector<float> interleaved;
  std::size_t frames = 0;
  int channels = 0;
  int sampleRateHz = 0;
};

// nullopt when the file cannot be decoded, holds no audio, or its decoded
// samples exceed ConvolutionReverb::kMaxImpulseBytes.
std::optional<DecodedImpulse> DecodeImpulseResponseFile(const std::filesystem::path& path);

}  // namespace harkwell::audio
