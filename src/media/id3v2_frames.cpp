// Finding and walking the frames of an ID3v2.3/2.4 tag.
#include "media/id3v2_frames.h"

#include <algorithm>
#include <cstdint>

namespace harkwell {
namespace {

constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kFrameHeaderBytes = 10;

std::uint32_t Byte(std::string_view bytes, std::size_t index) { return static_cast<unsigned char>(bytes[index]); }

std::uint32_t BigEndian32(std::string_view bytes, std::size_t offset) {
  return Byte(bytes, offset) << 24 | Byte(bytes, offset + 1) << 16 | Byte(bytes, offset + 2) << 8 |
         Byte(bytes, offset + 3);
}

// Seven bits per byte; a stray high bit is ignored rather than trusted.
std::uint32_t Synchsafe28(std::string_view bytes, std::size_t offset) {
  return (Byte(bytes, offset) & 0x7F) << 21 | (Byte(bytes, offset + 1) & 0x7F) << 14 |
         (Byte(bytes, offset + 2) & 0x7F) << 7 | (Byte(bytes, offset + 3) & 0x7F);
}

}  // namespace

Id3v2FrameArea FindId3v2Frames(std::string_view tag) {
  if (tag.size() < kHeaderBytes || tag.substr(0, 3) != "ID3") return {};
  const int version = static_cast<int>(Byte(tag, 3));
  // Version 2 has 6-byte frames with 3-letter names: read as ours they would
  // give garbage.
  if (version < 3) return {};
  const std::size_t tagEnd = std::min<std::size_t>(kHeaderBytes + Synchsafe28(tag, 6), tag.size());
  std::size_t framesStart = kHeaderBytes;
  if (Byte(tag, 5) & 0x40) {
    if (tagEnd < kHeaderBytes + 4) return {};
    // Version 3 counts the extended header without its size field, version 4
    // (synchsafe) with it; skipping 4 more bytes there would lose the first frame.
    const std::uint64_t extendedBytes = version >= 4 ? std::uint64_t{Synchsafe28(tag, kHeaderBytes)}
                                                     : std::uint64_t{BigEndian32(tag, kHeaderBytes)} + 4;
    if (extendedBytes > tagEnd - kHeaderBytes) return {};
    framesStart += static_cast<std::size_t>(extendedBytes);
  }
  return {tag.substr(framesStart, tagEnd - framesStart), version};
}

void ForEachId3v2Frame(std::string_view frames, int majorVersion,
                       const std::function<bool(std::string_view id, std::string_view body)>& visit) {
  std::size_t position = 0;
  while (frames.size() - position >= kFrameHeaderBytes && frames[position] != '\0') {
    const std::uint32_t size = majorVersion >= 4 ? Synchsafe28(frames, position + 4) : BigEndian32(frames, position + 4);
    const std::size_t bodyStart = position + kFrameHeaderBytes;
    if (size == 0 || size > frames.size() - bodyStart) return;
    if (!visit(frames.substr(position, 4), frames.substr(bodyStart, size))) return;
    position = bodyStart + size;
  }
}

}  // namespace harkwell
