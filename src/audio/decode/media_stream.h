// A decoding stream as the rest of the program sees it: the pull interface plus
// channel information, unit conversions, bitrate, tag blocks, chapters and the
// events a network stream raises (metadata changed, download complete).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "audio/decode/stream_events.h"

namespace harkwell::audio {

// Tag blocks by the type numbers the tag reader asks for.
enum class TagType : int {
  Id3v1 = 0,           // the raw 128 bytes at the end of the file
  Id3v2 = 1,           // the raw whole tag, header included
  VorbisComment = 2,   // list of KEY=value
  HttpHeaders = 3,     // "name: value" lines
  IcyHeaders = 4,      // "name: value" lines
  StreamMetadata = 5,  // StreamTitle='...';StreamUrl='...';
  Ape = 6,             // list of Key=value
  Mp4 = 7,             // list of KEY=value
  Wma = 8,             // list of KEY=value
  RiffInfo = 0x100,    // list of KEY=value
};

bool IsListTagType(TagType type);

struct TagBlock {
  TagType type = TagType::Id3v1;
  // Raw blocks and texts as they are; list blocks packed as zero-terminated
  // "key=value" strings followed by an empty string.
  std::string bytes;
  // List blocks only: the "key=value" entries in file order.
  std::vector<std::string> entries;
};

struct Chapter {
  double startSeconds = 0.0;
  std::string title;  // UTF-8, may be empty when the file names none
};

struct ChannelInfo {
  int sampleRate = 0;
  int channels = 0;
  std::string sampleFormat;   // the source's own format, e.g. "s16", "fltp"
  int bitsPerSample = 0;      // of the source's samples; 0 when not meaningful
  bool floatSamples = false;  // the source's samples are floating point
  std::string codecName;      // e.g. "mp3", "flac", "midi"
  std::string containerName;  // e.g. "mp3", "ogg", "mov,mp4,m4a,3gp,3g2,mj2"
};

class MediaStream : public DecodingStream {
 public:
  virtual ChannelInfo Info() const = 0;
  // Bitrate in kbit/s (the average for VBR sources); 0 when unknown.
  virtual double BitrateKbps() const = 0;
  virtual bool IsVariableBitrate() const = 0;
  virtual std::optional<TagBlock> Tags(TagType type) const = 0;
  // Only the raw or packed bytes of a block: what the tag reader looks in,
  // without copying a list of thousands of entries each time.
  virtual std::optional<std::string> TagBytes(TagType type) const;
  virtual std::vector<Chapter> Chapters() const = 0;
  // True when the source has no known end (radio streams).
  virtual bool IsLive() const { return !LengthFrames().has_value(); }

  // Events; callbacks run on the stream's own network thread. File streams
  // never raise them. Returns an id for RemoveEvent, 0 when the stream never
  // raises that event.
  virtual EventId AddEvent(StreamEvent event, EventCallback callback);
  virtual bool RemoveEvent(EventId id);

  // Units: bytes are the float byte count, frames x channels x 4.
  std::int64_t BytesPerFrame() const;
  double FramesToSeconds(std::int64_t frames) const;
  // Rounded to the nearest frame.
  std::int64_t SecondsToFrames(double seconds) const;
  std::int64_t FramesToBytes(std::int64_t frames) const;
  // Whole frames only: a partial frame is dropped.
  std::int64_t BytesToFrames(std::int64_t bytes) const;

  std::optional<double> LengthSeconds() const;
  std::optional<std::int64_t> LengthBytes() const;
  double PositionSeconds() const;
  std::int64_t PositionBytes() const;
  bool SeekSeconds(double seconds);
  bool SeekBytes(std::int64_t bytes);
};

}  // namespace harkwell::audio
