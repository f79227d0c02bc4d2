// Reads the tag blocks whose raw form FFmpeg's dictionaries lose straight from
// the file (ID3v1 at the end, ID3v2 at the start, APEv1/v2 at the end), the
// MP3 gapless header, and builds an ID3v2.4 tag from plain key/value pairs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harkwell::audio {

// The last 128 bytes when they start with "TAG".
std::optional<std::string> ReadId3v1Block(const std::filesystem::path& path);

// The whole ID3v2 tag at byte 0, header (and footer) included. Only versions
// 2.3 and 2.4 qualify unless `anyVersion`: the tag reader walks 4-character
// frames, which ID3v2.2 does not have.
std::optional<std::string> ReadId3v2Block(const std::filesystem::path& path, bool anyVersion = false);

// APE tag items as "Key=value" (text items only; multiple values joined with
// "; "), found at the end of the file, before an ID3v1 tag or a Lyrics3v2 tag.
std::optional<std::vector<std::string>> ReadApeItems(const std::filesystem::path& path);

// What the first MPEG audio frame's Xing/Info/VBRI header tells.
struct MpegAudioHeader {
  bool variableBitrate = false;                   // Xing or VBRI (an "Info" header means CBR)
  std::optional<std::int64_t> exactLengthFrames;  // from the LAME gapless fields
};
MpegAudioHeader ReadMpegAudioHeader(const std::filesystem::path& path);

// An ID3v2.4 tag (UTF-8 text frames) carrying `fields` given by the tag
// reader's generic names (TITLE, ARTIST, ALBUM, DATE, TRACKNUMBER, GENRE,
// COMMENT, ...). Names without a frame are dropped. Empty when nothing maps.
std::string BuildId3v2Tag(const std::vector<std::pair<std::string, std::string>>& fields);

// "k=v\0k=v\0\0": the packed form of a list block.
std::string PackTagList(const std::vector<std::string>& entries);

}  // namespace harkwell::audio
