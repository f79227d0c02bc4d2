// The Vorbis comment block of a FLAC file, read by the program itself in one
// pass. FFmpeg's own reading looks each comment up among all those before it
// (quadratic: a file with 10,000 comments took seconds to open), so the
// program reads the block and shows FFmpeg the file with that block hidden.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace harkwell::audio {

struct FlacComments {
  // Where the block's first header byte sits in the file (its type is in the
  // low seven bits of that byte).
  std::uint64_t headerOffset = 0;
  unsigned char headerByte = 0;
  // The comments in the packed form of a list tag block: "KEY=value" and a
  // NUL byte each, in file order, then one more NUL byte. Keys in capitals;
  // entries without '=' (or holding a NUL byte) dropped.
  std::string packed;
  std::size_t count = 0;
};

// Nothing when the file is not FLAC (an ID3v2 tag before "fLaC" is allowed)
// or has no well-formed comment block. Sizes are checked against the file
// before anything is allocated.
std::optional<FlacComments> ReadFlacComments(const std::filesystem::path& path);

// The header byte that makes the same block read as padding, which FFmpeg
// skips without looking inside.
unsigned char AsPaddingBlock(unsigned char headerByte);

}  // namespace harkwell::audio
