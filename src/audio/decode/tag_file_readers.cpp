// Raw tag readers working on the file's bytes. Every size read from the file is
// checked against the file's real size before anything is allocated, so a
// broken or hostile tag gives "no tag", never a huge allocation.
#include "audio/decode/tag_file_readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace harkwell::audio {
namespace {

// An ID3v1 tag is always exactly this many bytes at the very end of the file.
constexpr std::size_t kId3v1Size = 128;
constexpr std::size_t kApeFooterSize = 32;
// Caps the item count read from the footer, which sizes the parse loop.
constexpr std::uint32_t kMaxApeItems = 10000;

// size comes from the filesystem before the stream opens, and every ReadAt bounds check uses it.
struct OpenFile {
  std::ifstream stream;
  std::uint64_t size = 0;
};

std::optional<OpenFile> OpenForReading(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload reports failure instead of throwing.
  auto size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  OpenFile file{std::ifstream(path, std::ios::binary), size};
  if (!file.stream) return std::nullopt;
  return file;
}

std::optional<std::string> ReadAt(OpenFile& file, std::uint64_t offset, std::uint64_t length) {
  // Written as a subtraction so offset + length cannot overflow; with offset equal to the size,
  // only a length of 0 passes.
  if (offset > file.size || length > file.size - offset) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // A short read earlier leaves eof or fail set, which would make the seek and the read fail.
  file.stream.clear();
  file.stream.seekg(static_cast<std::streamoff>(offset));
  file.stream.read(bytes.data(), static_cast<std::streamsize>(length));
  // A file that shrank since its size was taken gives a short read, which counts as no data.
  if (static_cast<std::uint64_t>(file.stream.gcount()) != length) return std::nullopt;
  return bytes;
}

std::uint32_t LittleEndian32(const char* bytes) {
  auto* b = reinterpret_cast<const unsigned char*>(bytes);
  // The top byte is widened before the shift, because shifting an int with bit 7 set by 24 would
  // overflow.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint32_t BigEndian32(const char* bytes) {
  auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (static_cast<std::uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

std::optional<std::uint32_t> Synchsafe32(const char* bytes) {
  auto* b = reinterpret_cast<const unsigned char*>(bytes);
  // Every byte of a synchsafe size must have bit 7 clear; each carries 7 bits, so 00 00 02 01
  // means (2 << 7) | 1 = 257.
  if ((b[0] | b[1] | b[2] | b[3]) & 0x80) return std::nullopt;
  return (static_cast<std::uint32_t>(b[0]) << 21) | (b[1] << 14) | (b[2] << 7) | b[3];
}

// Where an APE footer could end: the file's end, or before an ID3v1 tag and a
// Lyrics3v2 block (in that order from the end).
std::vector<std::uint64_t> ApeFooterEnds(OpenFile& file) {
  // The file's end is always the first candidate; the others are added only when their markers are
  // found.
  std::vector<std::uint64_t> ends{file.size};
  std::uint64_t end = file.size;
  if (end >= kId3v1Size) {
    auto tail = ReadAt(file, end - kId3v1Size, 3);
    if (tail && *tail == "TAG") {
      end -= kId3v1Size;
      ends.push_back(end);
    }
  }
  if (end >= 15) {
    // A Lyrics3v2 block ends in a 6-digit size plus "LYRICS200", 15 bytes, right before the ID3v1
    // tag when there is one (end has already moved).
    auto marker = ReadAt(file, end - 15, 15);
    if (marker && marker->compare(6, 9, "LYRICS200") == 0) {
      std::uint64_t lyricsSize = 0;
      bool digits = std::all_of(marker->begin(), marker->begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
      if (digits) lyricsSize = std::stoull(marker->substr(0, 6));
      // Example: "000200LYRICS200" ending at 10000 gives 10000 - 15 - 200 = 9785; the bound check
      // keeps the subtraction from wrapping.
      if (digits && lyricsSize + 15 <= end) ends.push_back(end - 15 - lyricsSize);
    }
  }
  return ends;
}

std::vector<std::string> ParseApeItems(const std::string& items, std::uint32_t count) {
  std::vector<std::string> entries;
  std::size_t offset = 0;
  // Each item needs an 8-byte header (value size, flags) and at least one key byte after it.
  for (std::uint32_t i = 0; i < count && offset + 8 < items.size(); ++i) {
    std::uint32_t valueSize = LittleEndian32(items.data() + offset);
    std::uint32_t flags = LittleEndian32(items.data() + offset + 4);
    std::size_t keyStart = offset + 8;
    std::size_t keyEnd = items.find('\0', keyStart);
    // keyEnd is below items.size(), so the subtraction cannot wrap; a value running past the items
    // ends the parse.
    if (keyEnd == std::string::npos || valueSize > items.size() - keyEnd - 1) break;
    std::string key = items.substr(keyStart, keyEnd - keyStart);
    std::string value = items.substr(keyEnd + 1, valueSize);
    offset = keyEnd + 1 + valueSize;
    // Flag bits 1-2 give the item type, and 0 means text; skipped items still advance offset
    // above.
    bool isText = ((flags >> 1) & 3u) == 0;
    if (!isText || key.empty()) continue;
    // Several values of one item are separated by zero bytes.
    for (std::size_t zero = value.find('\0'); zero != std::string::npos; zero = value.find('\0', zero)) {
      value.replace(zero, 1, "; ");
    }
    while (value.size() >= 2 && value.compare(value.size() - 2, 2, "; ") == 0) value.resize(value.size() - 2);
    entries.push_back(key + "=" + value);
  }
  return entries;
}

// MPEG audio frame header facts needed to find the Xing/VBRI header.
struct MpegFrame {
  int version = 0;  // 1, 2 (2 and 2.5 share the layout)
  int layer = 0;
  int channels = 0;
  int samplesPerFrame = 0;
};

std::optional<MpegFrame> ParseMpegFrameHeader(const unsigned char* h) {
  // Frame sync: all 8 bits of the first byte and the top 3 of the second.
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  // Version bits 3 mean MPEG-1 and 1 is reserved; layer bits 3, 2, 1 mean Layers I, II, III, so
  // the layer is 4 minus them. Free-format and invalid bitrate indexes and the reserved rate index
  // are rejected.
  int versionBits = (h[1] >> 3) & 3;
  int layerBits = (h[1] >> 1) & 3;
  int bitrateIndex = h[2] >> 4;
  int rateIndex = (h[2] >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || bitrateIndex == 0 || rateIndex == 3) {
    return std::nullopt;
  }
  MpegFrame frame;
  frame.version = versionBits == 3 ? 1 : 2;
  frame.layer = 4 - layerBits;
  // Channel mode 3 is single-channel; every other mode has two channels.
  frame.channels = ((h[3] >> 6) & 3) == 3 ? 1 : 2;
  if (frame.layer == 1)
    frame.samplesPerFrame = 384;
  else if (frame.layer == 2 || frame.version == 1)
    frame.samplesPerFrame = 1152;
  else
    frame.samplesPerFrame = 576;
  return frame;
}

void AppendTextFrame(std::string& tag, const char* id, const std::string& text) {
  std::string body;
  // Encoding byte 3 means UTF-8 in ID3v2.4.
  body.push_back('\x03');                                                   // UTF-8
  // A COMM frame needs a 3-byte language and a zero-terminated description (here empty) ahead of
  // the text.
  if (std::strcmp(id, "COMM") == 0) body.append("XXX", 3).push_back('\0');  // language, empty description
  body += text;
  std::uint32_t size = static_cast<std::uint32_t>(body.size());
  tag.append(id, 4);
  // Frame sizes are synchsafe in v2.4, 7 bits a byte: 200 is written 00 00 01 48.
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<char>((size >> shift) & 0x7F));
  // Two frame flag bytes, both zero.
  tag.append(2, '\0');
  tag += body;
}

}  // namespace

std::optional<std::string> ReadId3v1Block(const std::filesystem::path& path) {
  auto file = OpenForReading(path);
  if (!file || file->size < kId3v1Size) return std::nullopt;
  auto block = ReadAt(*file, file->size - kId3v1Size, kId3v1Size);
  if (!block || block->compare(0, 3, "TAG") != 0) return std::nullopt;
  return block;
}

std::optional<std::string> ReadId3v2Block(const std::filesystem::path& path, bool anyVersion) {
  auto file = OpenForReading(path);
  if (!file) return std::nullopt;
  auto header = ReadAt(*file, 0, 10);
  if (!header || header->compare(0, 3, "ID3") != 0) return std::nullopt;
  int major = static_cast<unsigned char>((*header)[3]);
  if (major < 2 || major > 4 || (!anyVersion && major < 3)) return std::nullopt;
  auto size = Synchsafe32(header->data() + 6);
  if (!size) return std::nullopt;
  // The footer flag (0x10 of byte 5) exists only in v2.4 and adds a 10-byte copy of the header at
  // the end.
  bool hasFooter = major == 4 && ((*header)[5] & 0x10);
  // Example: a size of 1000 with a footer gives 10 + 1000 + 10 = 1020 bytes.
  std::uint64_t total = 10 + static_cast<std::uint64_t>(*size) + (hasFooter ? 10 : 0);
  // A tag that claims more than the file holds is cut at the file's end: the
  // frames that are there stay readable.
  return ReadAt(*file, 0, std::min<std::uint64_t>(total, file->size));
}

std::optional<std::vector<std::string>> ReadApeItems(const std::filesystem::path& path) {
  auto file = OpenForReading(path);
  if (!file) return std::nullopt;
  // The first candidate end holding an APE footer decides the result.
  for (std::uint64_t end : ApeFooterEnds(*file)) {
    if (end < kApeFooterSize) continue;
    auto footer = ReadAt(*file, end - kApeFooterSize, kApeFooterSize);
    if (!footer || footer->compare(0, 8, "APETAGEX") != 0) continue;
    // The tag size counts the items and the footer but not an optional header, so the items start
    // at end - tagSize.
    std::uint32_t tagSize = LittleEndian32(footer->data() + 12);
    std::uint32_t itemCount = LittleEndian32(footer->data() + 16);
    // Impossible sizes stop the search rather than trying the next candidate end.
    if (tagSize < kApeFooterSize || tagSize > end || itemCount > kMaxApeItems) return std::nullopt;
    // Example: end 5000 and tagSize 132 read 100 item bytes starting at 4868.
    auto items = ReadAt(*file, end - tagSize, tagSize - kApeFooterSize);
    if (!items) return std::nullopt;
    return ParseApeItems(*items, itemCount);
  }
  return std::nullopt;
}

MpegAudioHeader ReadMpegAudioHeader(const std::filesystem::path& path) {
  MpegAudioHeader result;
  auto file = OpenForReading(path);
  if (!file) return result;
  std::uint64_t start = 0;
  if (auto tag = ReadAt(*file, 0, 10); tag && tag->compare(0, 3, "ID3") == 0) {
    // The audio search starts after any ID3v2 tag, its footer included when flagged.
    if (auto size = Synchsafe32(tag->data() + 6)) start = 10 + *size + (((*tag)[5] & 0x10) ? 10 : 0);
  }
  constexpr std::uint64_t kSearch = 8192;
  // When the tag claims to reach past the file's end, the length is 0 and the short-buffer check
  // below returns.
  auto bytes = ReadAt(*file, start, std::min<std::uint64_t>(kSearch, file->size > start ? file->size - start : 0));
  if (!bytes || bytes->size() < 4) return result;
  auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  // Every byte offset is tried, because junk may sit between the tag and the first frame.
  for (std::size_t at = 0; at + 4 <= bytes->size(); ++at) {
    auto frame = ParseMpegFrameHeader(data + at);
    if (!frame || frame->layer != 3) continue;
    // Side-info sizes: MPEG-1 mono 17 and stereo 32, MPEG-2/2.5 mono 9 and stereo 17. An MPEG-1
    // stereo frame at 0 puts Xing at 4 + 32 = 36.
    std::size_t sideInfo = frame->version == 1 ? (frame->channels == 1 ? 17 : 32) : (frame->channels == 1 ? 9 : 17);
    std::size_t xing = at + 4 + sideInfo;
    // A VBRI header always sits 32 bytes after the 4-byte frame header.
    std::size_t vbri = at + 4 + 32;
    if (vbri + 18 <= bytes->size() && bytes->compare(vbri, 4, "VBRI") == 0) {
      result.variableBitrate = true;
      return result;
    }
    // Only the first Layer III header is looked at: when it has no Xing or Info, the scan ends.
    if (xing + 8 > bytes->size()) return result;
    bool isXing = bytes->compare(xing, 4, "Xing") == 0;
    if (!isXing && bytes->compare(xing, 4, "Info") != 0) return result;
    result.variableBitrate = isXing;
    // Flags 1, 2, 4 and 8 mark the frame count, byte count, 100-byte table and quality fields, in
    // that order.
    std::uint32_t flags = BigEndian32(bytes->data() + xing + 4);
    std::size_t cursor = xing + 8;
    std::optional<std::uint32_t> frameCount;
    if (flags & 1) {
      if (cursor + 4 > bytes->size()) return result;
      frameCount = BigEndian32(bytes->data() + cursor);
      cursor += 4;
    }
    if (flags & 2) cursor += 4;
    if (flags & 4) cursor += 100;
    if (flags & 8) cursor += 4;
    // The LAME extension: encoder name, then at byte 21 the 12-bit encoder
    // delay and end padding that make the exact length.
    bool lameExtension = cursor + 24 <= bytes->size() &&
                         (bytes->compare(cursor, 4, "LAME") == 0 || bytes->compare(cursor, 4, "Lavc") == 0 ||
                          bytes->compare(cursor, 4, "Lavf") == 0);
    if (frameCount && lameExtension) {
      // Three bytes hold two 12-bit values: 24 00 10 give a delay of 0x240 = 576 and a padding of
      // 0x010 = 16.
      auto* gapless = data + cursor + 21;
      int delay = (gapless[0] << 4) | (gapless[1] >> 4);
      int padding = ((gapless[1] & 0x0F) << 8) | gapless[2];
      // Example: 1000 frames of 1152 samples give 1152000 - 576 - 16 = 1151408 frames.
      std::int64_t length = static_cast<std::int64_t>(*frameCount) * frame->samplesPerFrame - delay - padding;
      if (length > 0) result.exactLengthFrames = length;
    }
    return result;
  }
  return result;
}

std::string BuildId3v2Tag(const std::vector<std::pair<std::string, std::string>>& fields) {
  // Only these eight names map to frames, and they are written in this order.
  static constexpr std::array<std::pair<const char*, const char*>, 8> kFrames{{
      {"TITLE", "TIT2"},
      {"ARTIST", "TPE1"},
      {"ALBUM", "TALB"},
      {"DATE", "TDRC"},
      {"TRACKNUMBER", "TRCK"},
      {"GENRE", "TCON"},
      {"COMMENT", "COMM"},
      {"ALBUMARTIST", "TPE2"},
  }};
  std::string frames;
  for (const auto& [name, frameId] : kFrames) {
    // The first field with a name wins; duplicates and empty values add nothing.
    auto field = std::find_if(fields.begin(), fields.end(), [name = name](const auto& f) { return f.first == name; });
    if (field != fields.end() && !field->second.empty()) AppendTextFrame(frames, frameId, field->second);
  }
  // With no frame, no header either: the result is an empty string.
  if (frames.empty()) return {};
  // "ID3", version 4.0, no flags.
  std::string tag("ID3\x04\x00\x00", 6);
  auto size = static_cast<std::uint32_t>(frames.size());
  // The tag size is synchsafe and excludes the 10-byte header.
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<char>((size >> shift) & 0x7F));
  return tag + frames;
}

std::string PackTagList(const std::vector<std::string>& entries) {
  // Each entry plus its zero, plus the final zero; an empty list packs to a single zero byte.
  std::size_t size = 1;
  for (const std::string& entry : entries) size += entry.size() + 1;
  std::string packed;
  packed.reserve(size);
  for (const std::string& entry : entries) {
    packed += entry;
    packed.push_back('\0');
  }
  packed.push_back('\0');
  return packed;
}

}  // namespace harkwell::audio
