// The frame layout of raw ID3v2.3 and 2.4 tags, shared by every reader of
// them: where the frames start (after an extended header) and a walk over
// them. Tags come from files and servers: every size is checked against the
// bytes present, never trusted.
#pragma once

#include <functional>
#include <string_view>

namespace harkwell {

struct Id3v2FrameArea {
  std::string_view frames;  // empty when the tag is absent, malformed or older than 2.3
  int majorVersion = 0;     // 3, 4 or a later number that keeps the 2.4 layout
};

// `tag` is the whole tag with its 10-byte header.
Id3v2FrameArea FindId3v2Frames(std::string_view tag);

// Calls `visit` with each frame's four-letter identifier and body, in tag
// order, until padding (a zero identifier byte), a zero size, a frame that
// would end past `frames`, or `visit` returning false. Sizes are synchsafe
// from version 4 on. Also walks the frames embedded in a CHAP frame.
void ForEachId3v2Frame(std::string_view frames, int majorVersion,
                       const std::function<bool(std::string_view id, std::string_view body)>& visit);

}  // namespace harkwell
