// Playlist files and the queue the Open command builds from chosen paths.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// Opens a playlist for binary reading. Only regular files (or links to them)
// are opened: a FIFO or device given a playlist name would block or never end.
bool OpenPlaylistForReading(std::string_view path, std::ifstream& in);

// ".pls" goes to the PLS reader, every other path with a '.' to the M3U
// reader; a path without a '.' gives nothing. Callers test IsPlaylistFile first.
std::vector<std::string> ReadPlaylistFile(std::string_view path);

// The command line and the Open command's multiple selection: a playlist is
// replaced in place by its entries, any other path is appended as it stands.
void AppendPathOrPlaylist(std::string_view path, std::vector<std::string>& list);

// What the Open command queues for the chosen files, and where it starts.
struct OpenQueue {
  std::vector<std::string> entries;
  int startIndex = 0;
};
// One chosen file that is not a playlist loads its whole folder when
// `loadFolder` is on; several files never do.
OpenQueue BuildOpenQueue(const std::vector<std::string>& chosenPaths, bool loadFolder);

}  // namespace harkwell
