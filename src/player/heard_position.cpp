// The delivered-block record behind the heard position.
#include "player/heard_position.h"

namespace harkwell {

HeardPositionSource::HeardPositionSource(audio::TempoProcessor& processor) : processor_(processor) { Restart(); }

// After each non-empty pull, the record stores the running total of delivered frames and the
// processor position at the block's end. For example, two pulls of 256 frames give outputEnd 256
// and then 512. The ring overwrites its oldest entry once kBlocks are held.
std::size_t HeardPositionSource::Read(float* interleaved, std::size_t frames) {
  const std::size_t produced = processor_.Read(interleaved, frames);
  if (produced == 0) return 0;
  const double sourceEnd = processor_.GetPosition();
  std::lock_guard lock(mutex_);
  delivered_ += static_cast<std::int64_t>(produced);
  blocks_[next_] = {delivered_, sourceEnd};
  next_ = (next_ + 1) % kBlocks;
  if (count_ < kBlocks) ++count_;
  return produced;
}

// Example: a block ending at 256 frames at 1.0 s, followed by one ending at 512 at 1.5 s. Frame
// 384 gives share 0.5, so 1.25 s. A frame past the newest block returns the newest end.
double HeardPositionSource::SecondsAt(std::int64_t heardFrames) const {
  std::lock_guard lock(mutex_);
  // Oldest to newest: the block that contains the frame, interpolated
  // between its start and end.
  std::int64_t previousEnd = 0;
  double previousSeconds = startSeconds_;
  const std::size_t oldest = (next_ + kBlocks - count_) % kBlocks;
  for (std::size_t i = 0; i < count_; ++i) {
    const Block& block = blocks_[(oldest + i) % kBlocks];
    if (i == 0 && count_ == kBlocks) {
      // The record has wrapped: its first block only marks a starting point.
      previousEnd = block.outputEnd;
      previousSeconds = block.sourceEndSeconds;
      // A frame older than the record returns the oldest time it still knows.
      if (heardFrames <= previousEnd) return previousSeconds;
      continue;
    }
    if (heardFrames <= block.outputEnd) {
      const std::int64_t span = block.outputEnd - previousEnd;
      const double share = span > 0 ? static_cast<double>(heardFrames - previousEnd) / static_cast<double>(span) : 1.0;
      return previousSeconds + (block.sourceEndSeconds - previousSeconds) * (share < 0 ? 0 : share);
    }
    previousEnd = block.outputEnd;
    previousSeconds = block.sourceEndSeconds;
  }
  return previousSeconds;
}

void HeardPositionSource::Restart() {
  // The position is read before taking the lock, so the processor is never called while the lock
  // is held.
  const double position = processor_.GetPosition();
  std::lock_guard lock(mutex_);
  next_ = 0;
  count_ = 0;
  delivered_ = 0;
  startSeconds_ = position;
}

}  // namespace harkwell
