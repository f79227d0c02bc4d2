// The chapters of an opened stream, from the first of its sources that has
// any: Vorbis chapter comments, ID3v2 CHAP frames, the container's own list.
#pragma once

#include <vector>

#include "audio/decode/media_stream.h"

namespace harkwell {

// Vorbis comments first, then the ID3v2 tag. When neither has chapters, the
// chapters the demuxer found itself (MP4/M4B chapter tracks, Matroska, FLAC)
// are taken, sorted by start and with "Chapter %d" for a missing title.
std::vector<audio::Chapter> ReadStreamChapters(const audio::MediaStream& tagSource);

}  // namespace harkwell
