// The 128-byte ID3v1 block at the end of a file, with the ID3v1.1 track
// number, and the standard list of its first 80 genre names.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

struct Id3v1Fields {
  std::string title;  // UTF-8 (see LegacyTextToUtf8)
  std::string artist;
  std::string album;
  std::string year;
  std::string comment;
  int trackNumber = 0;   // ID3v1.1 only; 0 when absent
  int genreIndex = 255;  // 255 is the format's "none"
};

// All fields empty unless `block` is 128 bytes starting with "TAG".
Id3v1Fields ReadId3v1(std::string_view block);

// The genre name of an index 0-79; empty for any other index.
std::string_view Id3v1GenreName(int index);

}  // namespace harkwell
