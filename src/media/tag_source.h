// Where the tag reader gets its blocks: "give me the block of type N". The
// decoding stream is one source; tests and callers may hand in fixed blocks.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "audio/decode/media_stream.h"

namespace harkwell {

// Block type numbers as the decoder offers them, plus Media Foundation (13),
// which this platform never delivers but the lookup order still names.
namespace tag_block {
inline constexpr int kId3v1 = 0;
inline constexpr int kId3v2 = 1;
inline constexpr int kVorbisComment = 2;
inline constexpr int kHttpHeaders = 3;
inline constexpr int kIcyHeaders = 4;
inline constexpr int kStreamMetadata = 5;
inline constexpr int kApe = 6;
inline constexpr int kMp4 = 7;
inline constexpr int kWma = 8;
inline constexpr int kMediaFoundation = 13;
inline constexpr int kRiffInfo = 0x100;
}  // namespace tag_block

class TagSource {
 public:
  virtual ~TagSource() = default;
  // The raw bytes of block `type` (list blocks in their packed
  // "key=value\0...\0\0" form), or nothing when the source has none.
  virtual std::optional<std::string> Block(int type) const = 0;
};

// The blocks of a decoding stream, read at the moment they are asked for.
class MediaStreamTagSource : public TagSource {
 public:
  explicit MediaStreamTagSource(const audio::MediaStream& stream) : stream_(stream) {}
  std::optional<std::string> Block(int type) const override;

 private:
  const audio::MediaStream& stream_;
};

// A fixed set of blocks.
class TagBlockSet : public TagSource {
 public:
  TagBlockSet& Set(int type, std::string bytes);
  std::optional<std::string> Block(int type) const override;

 private:
  std::map<int, std::string> blocks_;
};

}  // namespace harkwell
