// A FLAC file with a comment block of the caller's own, as many comments as
// wanted (no encoder writes tens of thousands quickly): a FLAC file made by
// ffmpeg keeps its stream information and audio, its other metadata blocks
// are replaced by one Vorbis comment block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harkwell::audio::test {

inline void AppendLittle32(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

inline std::optional<std::string> WithFlacComments(const std::string& flac, const std::vector<std::string>& comments) {
  if (flac.compare(0, 4, "fLaC") != 0) return std::nullopt;
  std::size_t at = 4;
  std::string streamInfo;
  for (bool last = false; !last;) {
    if (at + 4 > flac.size()) return std::nullopt;
    const auto header = static_cast<unsigned char>(flac[at]);
    const std::size_t length = (static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 1])) << 16) |
                               (static_cast<std::size_t>(static_cast<unsigned char>(flac[at + 2])) << 8) |
                               static_cast<unsigned char>(flac[at + 3]);
    if ((header & 0x7F) == 0) streamInfo = flac.substr(at, 4 + length);
    last = (header & 0x80) != 0;
    at += 4 + length;
  }
  if (streamInfo.empty() || at > flac.size()) return std::nullopt;
  streamInfo[0] = 0;  // stream information, not the last block
  std::string body;
  const std::string vendor = "harkwell test";
  AppendLittle32(body, static_cast<std::uint32_t>(vendor.size()));
  body += vendor;
  AppendLittle32(body, static_cast<std::uint32_t>(comments.size()));
  for (const std::string& comment : comments) {
    AppendLittle32(body, static_cast<std::uint32_t>(comment.size()));
    body += comment;
  }
  if (body.size() >= (1u << 24)) return std::nullopt;
  std::string block(1, static_cast<char>(0x80 | 4));  // the last block: Vorbis comments
  block += static_cast<char>((body.size() >> 16) & 0xFF);
  block += static_cast<char>((body.size() >> 8) & 0xFF);
  block += static_cast<char>(body.size() & 0xFF);
  return "fLaC" + streamInfo + block + body + flac.substr(at);
}

}  // namespace harkwell::audio::test
