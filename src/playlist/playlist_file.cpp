// Dispatch of playlist files to their reader and the Open command's queue.
#include "playlist/playlist_file.h"

#include <filesystem>
#include <system_error>

#include "playlist/audio_extensions.h"
#include "playlist/folder_scan.h"
#include "playlist/m3u_reader.h"
#include "playlist/play_queue.h"
#include "playlist/pls_reader.h"

namespace harkwell {

bool OpenPlaylistForReading(std::string_view path, std::ifstream& in) {
  // A NUL byte would make the system open a shorter name than the one given.
  if (path.find('\0') != std::string_view::npos) return false;
  const std::filesystem::path file{std::string(path)};
  std::error_code error;
  // The error_code overload does not throw; a missing path, a folder or a FIFO gives false, so
  // nothing that could block is opened.
  if (!std::filesystem::is_regular_file(file, error)) return false;
  // Binary mode hands every byte to the reader unchanged; the readers trim CR and LF themselves.
  in.open(file, std::ios::binary);
  return in.is_open();
}

std::vector<std::string> ReadPlaylistFile(std::string_view path) {
  const std::string extension = PathExtension(path);
  if (extension.empty()) return {};
  // Only ".pls" goes to the PLS reader; every other extension, such as ".m3u8", is read as M3U.
  if (extension == ".pls") return ReadPls(path);
  return ReadM3u(path);
}

void AppendPathOrPlaylist(std::string_view path, std::vector<std::string>& list) {
  if (!IsPlaylistFile(path)) {
    list.emplace_back(path);
    return;
  }
  std::vector<std::string> entries = ReadPlaylistFile(path);
  list.insert(list.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

OpenQueue BuildOpenQueue(const std::vector<std::string>& chosenPaths, bool loadFolder) {
  OpenQueue result;
  // Loading the containing folder applies only to a single chosen file that is not a playlist;
  // otherwise every path is appended in order and startIndex keeps its initial value.
  if (chosenPaths.size() == 1 && loadFolder && !IsPlaylistFile(chosenPaths.front())) {
    PlayQueue queue;
    result.startIndex = LoadContainingFolder(chosenPaths.front(), queue);
    // Only the entries are kept; the start position travels in startIndex.
    result.entries = std::move(queue.entries);
    return result;
  }
  for (const std::string& path : chosenPaths) AppendPathOrPlaylist(path, result.entries);
  return result;
}

}  // namespace harkwell
