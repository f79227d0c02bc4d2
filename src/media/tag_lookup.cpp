// GetTag's lookup order and the stream-header values.
#include "media/tag_lookup.h"

#include <array>
#include <limits>

#include "media/header_lookup.h"
#include "media/id3v2_reader.h"
#include "media/stream_title.h"
#include "media/tag_text.h"
#include "media/text_encoding.h"

namespace harkwell {
namespace {

// The packed key=value blocks, tried in this order; the first block with a non-empty entry for the
// name wins.
constexpr std::array<int, 6> kListBlocks{tag_block::kVorbisComment, tag_block::kApe,      tag_block::kMp4,
                                         tag_block::kWma,           tag_block::kRiffInfo, tag_block::kMediaFoundation};

// A header's value in block `type`, empty when the block is absent.
std::string HeaderOf(const TagSource& source, int type, std::string_view header) {
  std::optional<std::string> block = source.Block(type);
  return block ? FindHeader(*block, header) : std::string{};
}

// What the ICY headers and the stream metadata say for `name`.
std::string FromIcyStream(const TagSource& source, std::string_view name) {
  // Only GENRE, TITLE and ARTIST are answered here; any other name gives empty.
  if (EqualsIgnoringCase(name, "GENRE")) return HeaderOf(source, tag_block::kIcyHeaders, "icy-genre");
  bool wantsTitle = EqualsIgnoringCase(name, "TITLE");
  if (!wantsTitle && !EqualsIgnoringCase(name, "ARTIST")) return {};
  std::optional<std::string> metadata = source.Block(tag_block::kStreamMetadata);
  ArtistAndTitle parts = metadata ? SplitStreamTitle(StreamTitleValue(*metadata)) : ArtistAndTitle{};
  if (!wantsTitle) return parts.artist;
  // A title missing from the metadata falls back to the station's icy-name, while a missing artist
  // stays empty.
  if (!parts.title.empty()) return parts.title;
  return HeaderOf(source, tag_block::kIcyHeaders, "icy-name");
}

std::string FromHttpHeaders(const TagSource& source, std::string_view name) {
  // The last resort: the HTTP block answers only TITLE, with the station name, and GENRE.
  if (EqualsIgnoringCase(name, "TITLE")) return HeaderOf(source, tag_block::kHttpHeaders, "icy-name");
  if (EqualsIgnoringCase(name, "GENRE")) return HeaderOf(source, tag_block::kHttpHeaders, "icy-genre");
  return {};
}

std::string IcyOrHttpHeader(const TagSource& source, std::string_view header) {
  // The ICY block is asked first; an empty or missing value there falls through to the HTTP block.
  std::string value = HeaderOf(source, tag_block::kIcyHeaders, header);
  return value.empty() ? HeaderOf(source, tag_block::kHttpHeaders, header) : value;
}

std::string GetTagBytes(const TagSource& source, std::string_view name) {
  for (int type : kListBlocks) {
    std::optional<std::string> block = source.Block(type);
    if (!block) continue;
    std::string value = FindListEntry(*block, name);
    // An empty entry does not stop the search; later blocks are still tried.
    if (!value.empty()) return value;
  }
  // Only names that map to an ID3v2 frame read the ID3v2 block.
  if (std::string_view frame = Id3v2FrameForName(name); !frame.empty()) {
    if (std::optional<std::string> tag = source.Block(tag_block::kId3v2)) {
      std::string value = ReadId3v2FrameText(*tag, frame);
      if (!value.empty()) return value;
    }
  }
  // The stream metadata is consulted only when an ICY header block exists.
  if (source.Block(tag_block::kIcyHeaders)) {
    std::string value = FromIcyStream(source, name);
    if (!value.empty()) return value;
  }
  return FromHttpHeaders(source, name);
}

}  // namespace

// Radio servers often send Latin-1 titles and names; tag values are UTF-8 from
// here on, whatever arrived.
std::string GetTag(const TagSource& source, std::string_view name) {
  return LegacyTextToUtf8(GetTagBytes(source, name));
}

std::string StreamTitle(const TagSource& source) {
  std::optional<std::string> metadata = source.Block(tag_block::kStreamMetadata);
  // The title is split and joined on the raw bytes and converted to UTF-8 only afterwards.
  return metadata ? LegacyTextToUtf8(NormalizedStreamTitle(*metadata)) : std::string{};
}

std::string StationName(const TagSource& source) { return LegacyTextToUtf8(IcyOrHttpHeader(source, "icy-name")); }

int IcyBitrate(const TagSource& source) {
  std::string header = IcyOrHttpHeader(source, "icy-br");
  // Some servers send "128,128" or "128 kbps": only the leading digits count.
  long long bitrate = 0;
  // For "128,128" the loop stops at the comma and gives 128; a header starting with a non-digit
  // gives 0.
  for (char c : header) {
    if (c < '0' || c > '9') break;
    bitrate = bitrate * 10 + (c - '0');
    // Checked after each digit, so the long long cannot overflow: one digit past int's range
    // returns 0 instead of a wrapped value.
    if (bitrate > std::numeric_limits<int>::max()) return 0;
  }
  return static_cast<int>(bitrate);
}

}  // namespace harkwell
