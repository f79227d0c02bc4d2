// Local path kinds and the expansion of command-line and handed-over paths.
#include "playlist/local_path.h"

#include <sys/stat.h>

#include <iterator>

#include "playlist/audio_extensions.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist_file.h"

namespace harkwell {

LocalPathKind KindOfLocalPath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return LocalPathKind::Missing;
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0) return LocalPathKind::Missing;
  if (S_ISREG(info.st_mode)) return LocalPathKind::File;
  if (S_ISDIR(info.st_mode)) return LocalPathKind::Folder;
  return LocalPathKind::Other;
}

bool IsLocalFileOrFolder(std::string_view path) {
  const LocalPathKind kind = KindOfLocalPath(path);
  return kind == LocalPathKind::File || kind == LocalPathKind::Folder;
}

void AppendLocalArgument(std::string_view path, std::vector<std::string>& entries) {
  switch (KindOfLocalPath(path)) {
    case LocalPathKind::Folder: {
      std::vector<std::string> files = ScanFolderSorted(path);
      entries.insert(entries.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
      return;
    }
    case LocalPathKind::File:
      AppendPathOrPlaylist(path, entries);
      return;
    case LocalPathKind::Missing:
    case LocalPathKind::Other:
      return;
  }
}

}  // namespace harkwell
