// The tempo processor as the output stream pulls it, with a record of which
// source time each delivered block ended at. The output stream counts the
// frames it has handed to the device; this record turns that count into the
// source position being heard, which runs up to a playback buffer behind the
// processor's own position and, with tempo changes, not at a fixed ratio.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "audio/tempo/tempo_processor.h"

namespace harkwell {

class HeardPositionSource final : public audio::AudioSource {
 public:
  explicit HeardPositionSource(audio::TempoProcessor& processor);

  audio::StreamFormat Format() const override { return processor_.Format(); }
  // Mixing thread; never allocates, holds the record's lock for a few copies.
  std::size_t Read(float* interleaved, std::size_t frames) override;
  bool Ended() const override { return processor_.Ended(); }

  // Source seconds at output frame `heardFrames` of the stream's count.
  double SecondsAt(std::int64_t heardFrames) const;
  // After the processor was repositioned, with the mixing thread kept off:
  // the stream's count restarts at 0 at the processor's new position.
  void Restart();

 private:
  struct Block {
    std::int64_t outputEnd;  // frames delivered up to the end of the block
    double sourceEndSeconds;
  };
  static constexpr std::size_t kBlocks = 512;  // several seconds of pulls

  audio::TempoProcessor& processor_;
  mutable std::mutex mutex_;
  std::array<Block, kBlocks> blocks_{};
  std::size_t next_ = 0;
  std::size_t count_ = 0;
  std::int64_t delivered_ = 0;
  double startSeconds_ = 0.0;
};

}  // namespace harkwell
