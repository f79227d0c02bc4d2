// Unit conversions shared by every decoding stream (frames, seconds and float
// bytes) and the default event behaviour of streams that raise none.
#include "audio/decode/media_stream.h"

#include <cmath>

namespace harkwell::audio {

// True for the tag types whose blocks are packed key=value lists; the raw ID3 blocks and the
// header or metadata text blocks give false.
bool IsListTagType(TagType type) {
  switch (type) {
    case TagType::VorbisComment:
    case TagType::Ape:
    case TagType::Mp4:
    case TagType::Wma:
    case TagType::RiffInfo:
      return true;
    default:
      return false;
  }
}

// Builds the whole block through Tags and moves out only its bytes, so the entries list is dropped
// rather than copied; empty when the stream has no block of that type.
std::optional<std::string> MediaStream::TagBytes(TagType type) const {
  std::optional<TagBlock> block = Tags(type);
  if (!block) return std::nullopt;
  return std::move(block->bytes);
}

// Default for streams that raise no events: id 0 tells the caller the event never comes.
EventId MediaStream::AddEvent(StreamEvent, EventCallback) { return 0; }

// With no events ever added, there is no id to remove.
bool MediaStream::RemoveEvent(EventId) { return false; }

// Four bytes per float sample, so a stereo stream has 8 bytes per frame.
std::int64_t MediaStream::BytesPerFrame() const {
  return static_cast<std::int64_t>(Format().channels) * static_cast<std::int64_t>(sizeof(float));
}

double MediaStream::FramesToSeconds(std::int64_t frames) const {
  int rate = Format().sampleRate;
  // A rate of 0 gives 0.0 seconds instead of a division by zero.
  return rate > 0 ? static_cast<double>(frames) / rate : 0.0;
}

std::int64_t MediaStream::SecondsToFrames(double seconds) const {
  // NaN and infinities give frame 0 rather than passing them to llround; 1.5 s at 44100 Hz gives
  // 66150.
  if (!std::isfinite(seconds)) return 0;
  return std::llround(seconds * Format().sampleRate);
}

std::int64_t MediaStream::FramesToBytes(std::int64_t frames) const { return frames * BytesPerFrame(); }

std::int64_t MediaStream::BytesToFrames(std::int64_t bytes) const {
  std::int64_t perFrame = BytesPerFrame();
  // With 17 bytes in stereo, 16 make 2 frames and the last byte is dropped.
  return perFrame > 0 ? bytes / perFrame : 0;
}

// Empty when the length is unknown, as for live sources.
std::optional<double> MediaStream::LengthSeconds() const {
  auto frames = LengthFrames();
  if (!frames) return std::nullopt;
  return FramesToSeconds(*frames);
}

std::optional<std::int64_t> MediaStream::LengthBytes() const {
  auto frames = LengthFrames();
  if (!frames) return std::nullopt;
  return FramesToBytes(*frames);
}

double MediaStream::PositionSeconds() const { return FramesToSeconds(PositionFrames()); }

std::int64_t MediaStream::PositionBytes() const { return FramesToBytes(PositionFrames()); }

bool MediaStream::SeekSeconds(double seconds) {
  // Negative and non-finite times are refused here, so Seek never gets a negative frame from this
  // path.
  if (!std::isfinite(seconds) || seconds < 0) return false;
  return Seek(SecondsToFrames(seconds));
}

bool MediaStream::SeekBytes(std::int64_t bytes) {
  if (bytes < 0) return false;
  // The frame is rounded down: 12 bytes in stereo seek to frame 1.
  return Seek(BytesToFrames(bytes));
}

}  // namespace harkwell::audio
