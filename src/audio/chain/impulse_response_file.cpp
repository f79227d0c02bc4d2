// Decodes an impulse-response file through the audio layer's decoders. The
// size limit is checked while reading too, since a length read from a header
// can be missing or wrong.
#include "audio/chain/impulse_response_file.h"

#include <algorithm>
#include <cstdint>

#include "audio/decode/stream_factory.h"
#include "audio/effects/convolution_reverb.h"

namespace harkwell::audio {

std::optional<DecodedImpulse> DecodeImpulseResponseFile(const std::filesystem::path& path) {
  OpenResult opened = OpenFileStream(path);
  if (!opened) return std::nullopt;
  MediaStream& stream = *opened.stream;
  const StreamFormat format = stream.Format();
  if (format.channels < 1 || format.sampleRate <= 0) return std::nullopt;
  const auto channels = static_cast<std::size_t>(format.channels);
  const std::size_t maxFrames = ConvolutionReverb::kMaxImpulseBytes / (channels * sizeof(float));
  if (const auto length = stream.LengthFrames();
      length && static_cast<std::size_t>(std::max<std::int64_t>(*length, 0)) > maxFrames) {
    return std::nullopt;
  }

  DecodedImpulse impulse;
  impulse.channels = format.channels;
  impulse.sampleRateHz = format.sampleRate;
  constexpr std::size_t kReadFrames = 16384;
  for (;;) {
    impulse.interleaved.resize((impulse.frames + kReadFrames) * channels);
    const std::size_t got = stream.Read(impulse.interleaved.data() + impulse.frames * channels, kReadFrames);
    impulse.frames += got;
    if (impulse.frames > maxFrames) return std::nullopt;
    if (got < kReadFrames) break;
  }
  impulse.interleaved.resize(impulse.frames * channels);
  if (impulse.frames == 0) return std::nullopt;
  return impulse;
}

}  // namespace harkwell::audio
