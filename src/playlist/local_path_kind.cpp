// Local path kinds by one stat.
#include "playlist/local_path_kind.h"

#include <sys/stat.h>

#include <string>

namespace harkwell {

LocalPathKind KindOfLocalPath(std::string_view path) {
  // An empty path or one holding a NUL byte is Missing before any system call.
  if (path.empty() || path.find('\0') != std::string_view::npos) return LocalPathKind::Missing;
  struct stat info {};
  // Any stat failure counts as Missing, including a dangling link, since stat follows links.
  if (::stat(std::string(path).c_str(), &info) != 0) return LocalPathKind::Missing;
  if (S_ISREG(info.st_mode)) return LocalPathKind::File;
  if (S_ISDIR(info.st_mode)) return LocalPathKind::Folder;
  return LocalPathKind::Other;
}

// One stat call; Missing and Other both give false.
bool IsLocalFileOrFolder(std::string_view path) {
  const LocalPathKind kind = KindOfLocalPath(path);
  return kind == LocalPathKind::File || kind == LocalPathKind::Folder;
}

}  // namespace harkwell
