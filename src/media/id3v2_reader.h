// Reads one text frame of a raw ID3v2.3/2.4 tag. The tag comes from files and
// servers: every size is checked against the block, never trusted.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// The decoded UTF-8 text of the first frame `frameId` ("TIT2", "COMM", ...)
// in `tag`, the whole tag with its 10-byte header. For "COMM" the language and
// short description are skipped. Empty when the tag, frame or text is absent
// or malformed.
std::string ReadId3v2FrameText(std::string_view tag, std::string_view frameId);

// The text of a frame body: the encoding byte (0 ISO-8859-1, 1 UTF-16 with
// byte-order mark, 2 UTF-16BE, 3 UTF-8) and the text up to the first zero
// character. Empty for an unknown encoding.
std::string DecodeId3v2Text(std::string_view body);

// The generic tag name's ID3v2 frame ("TITLE" -> "TIT2"), or empty when the
// name has none. Case-insensitive.
std::string_view Id3v2FrameForName(std::string_view name);

}  // namespace harkwell
