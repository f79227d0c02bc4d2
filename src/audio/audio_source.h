// The pull interface every stream of the audio layer shares: a source hands
// out interleaved 32-bit float frames on request. Decoders, user streams,
// tempo processors and the output stream's input are all sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace harkwell::audio {

struct StreamFormat {
  int sampleRate = 0;
  int channels = 0;
};

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual StreamFormat Format() const = 0;
  // Fills up to `frames` interleaved frames. Returns the number written; fewer
  // than asked means the source has ended (Ended() then holds) or, for a network
  // source, that no more data has arrived yet. Never blocks for long.
  virtual std::size_t Read(float* interleaved, std::size_t frames) = 0;
  virtual bool Ended() const = 0;
};

// A decoding stream: a seekable source over a file or URL. Positions are in
// frames at Format().sampleRate, counted from the start of the audio (an MP3's
// encoder delay is not part of it).
class DecodingStream : public AudioSource {
 public:
  // Total length; nullopt for live streams and lengths nobody knows.
  virtual std::optional<std::int64_t> LengthFrames() const = 0;
  // The frame the next Read starts at.
  virtual std::int64_t PositionFrames() const = 0;
  // Sample-accurate: the next Read starts exactly at `frame`. False when the
  // stream cannot seek there (live streams, beyond the end).
  virtual bool Seek(std::int64_t frame) = 0;
};

}  // namespace harkwell::audio
