// What a local path names. Only regular files and folders count as media: a
// FIFO, socket or device under a song's name is skipped like a missing file,
// since opening it could block for ever. Kept apart from the queue building
// so the launcher can ask it without the playlist readers.
#pragma once

#include <string_view>

namespace harkwell {

enum class LocalPathKind { Missing, File, Folder, Other };

// Asked once with stat (a link counts as what it points to). A path holding
// a NUL byte is Missing: the system would look at a shorter name.
LocalPathKind KindOfLocalPath(std::string_view path);

// A regular file or a folder.
bool IsLocalFileOrFolder(std::string_view path);

}  // namespace harkwell
