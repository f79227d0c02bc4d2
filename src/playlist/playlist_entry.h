// Turning one line of a playlist file into queue locations: URLs and absolute
// paths as they stand, relative paths joined to the playlist's folder, folders
// expanded into their audio files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// The playlist's path up to and including its last '/'; empty without one.
std::string PlaylistFolderOf(std::string_view playlistPath);

// A local path from a "file://" URI (empty or "localhost" host), percent-decoded;
// nothing for other hosts, malformed escapes or an encoded NUL byte.
std::optional<std::string> FileUriToPath(std::string_view uri);

// Where an entry points before the file system is asked. `alternative`, when
// set, is the same relative entry with its '\' separators turned into '/': it
// is used instead of `location` when something exists there.
struct EntryLocation {
  std::string location;
  std::optional<std::string> alternative;
};
EntryLocation LocatePlaylistEntry(std::string_view text, std::string_view playlistFolder);

// Appends the entry's location to `list`, or the audio files below it when it
// names a folder. Files are not checked for existence or type: a missing one
// fails when it is played.
void ResolvePlaylistEntry(std::string_view text, std::string_view playlistFolder, std::vector<std::string>& list);

}  // namespace harkwell
