// Extension extraction and the lookups in the extension tables.
#include "playlist/audio_extensions.h"

#include <algorithm>

namespace harkwell {

std::string PathExtension(std::string_view path) {
  // The dot is searched for across the whole path; for "Music/Song.MP3" it sits at 10, so ".MP3"
  // is copied and then lowered to ".mp3".
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(path.substr(dot));
  for (char& c : extension) {
    // Only ASCII A to Z are folded; bytes of multi-byte UTF-8 characters stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

bool IsSupportedAudioExtension(std::string_view extension) {
  // Plain byte equality, so `extension` must already be lower-cased with its dot; an empty one
  // matches no entry.
  return std::find(kFolderScanExtensions.begin(), kFolderScanExtensions.end(), extension) !=
         kFolderScanExtensions.end();
}

bool HasSupportedAudioExtension(std::string_view path) { return IsSupportedAudioExtension(PathExtension(path)); }

bool IsPlaylistFile(std::string_view path) {
  const std::string extension = PathExtension(path);
  // The extension is lower-cased first, so "LIST.M3U8" counts as a playlist.
  return std::find(kPlaylistExtensions.begin(), kPlaylistExtensions.end(), extension) != kPlaylistExtensions.end();
}

}  // namespace harkwell
