// Chapters from Vorbis comments (Ogg Vorbis, Opus, FLAC): CHAPTERnnn=time and
// CHAPTERnnnNAME=title pairs. Comments come from files: anything is accepted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audio/decode/media_stream.h"

namespace harkwell {

// `entries` are "KEY=value" comments. Chapters come out in ascending chapter
// number; a chapter other than number 1 needs a start above 0 to be taken.
// Every title is well-formed UTF-8 and never empty.
std::vector<audio::Chapter> ReadVorbisChapters(const std::vector<std::string>& entries);

// The start of a CHAPTERnnn value in seconds: "h:m:s", else "m:s", else "s"
// (s may have decimals), else 0. Independent of the C locale. Never negative
// or infinite.
double ParseVorbisChapterTime(std::string_view value);

}  // namespace harkwell
