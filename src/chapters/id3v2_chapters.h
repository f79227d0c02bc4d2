// Chapters from the CHAP frames of an ID3v2.3 or ID3v2.4 tag (MP3 audio books
// and podcasts). The tag comes from files and servers: every size is checked.
#pragma once

#include <string_view>
#include <vector>

#include "audio/decode/media_stream.h"

namespace harkwell {

// `tagBytes` is the whole tag, its 10-byte header included; a tag cut short
// keeps the frames that are whole. Chapters come out sorted by start; every
// title is well-formed UTF-8 and never empty.
std::vector<audio::Chapter> ReadId3v2Chapters(std::string_view tagBytes);

}  // namespace harkwell
