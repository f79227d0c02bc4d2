// Which paths the queue builder recognises: the audio extensions kept by folder
// scans, the folder loader and clipboard files, and the playlist extensions.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace harkwell {

// Kept when folders are scanned; a file chosen by name is queued whatever its
// type, because the audio engine decides what it can play.
inline constexpr std::array<std::string_view, 17> kFolderScanExtensions = {
    ".mp3", ".wav", ".ogg",  ".oga",  ".flac", ".m4a", ".m4b", ".wma", ".aac",
    ".opus", ".aiff", ".ape", ".wv", ".mid",  ".midi", ".dff", ".dsf",
};

inline constexpr std::array<std::string_view, 3> kPlaylistExtensions = {".m3u", ".m3u8", ".pls"};

// From the last '.' of the whole path to its end, ASCII lower-cased; empty when
// the path has no '.'. A dot in a folder name counts when the file name has
// none, so the result then holds a '/' and matches nothing.
std::string PathExtension(std::string_view path);

// `extension` is already lower-cased and includes its dot.
bool IsSupportedAudioExtension(std::string_view extension);
bool HasSupportedAudioExtension(std::string_view path);
bool IsPlaylistFile(std::string_view path);

}  // namespace harkwell
