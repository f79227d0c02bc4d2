// The expansion of command-line and handed-over paths.
#include "playlist/local_path.h"

#include <iterator>

#include "playlist/audio_extensions.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist_file.h"

namespace harkwell {

void AppendLocalArgument(std::string_view path, std::vector<std::string>& entries) {
  switch (KindOfLocalPath(path)) {
    case LocalPathKind::Folder: {
      // The folder's files come back sorted by full path and are moved in after what is already
      // there, so earlier arguments keep their places.
      std::vector<std::string> files = ScanFolderSorted(path);
      entries.insert(entries.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
      return;
    }
    case LocalPathKind::File:
      // A regular file with a playlist extension is expanded into its entries; any other regular
      // file is appended whatever its extension.
      AppendPathOrPlaylist(path, entries);
      return;
    case LocalPathKind::Missing:
    // Both kinds add nothing.
    case LocalPathKind::Other:
      return;
  }
}

}  // namespace harkwell
