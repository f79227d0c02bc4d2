// What a local path names, and what a path given on the command line or
// handed over by another copy adds to the play queue. Only regular files and
// folders count: a FIFO, socket or device under a song's name is skipped like
// a missing file, since opening it could block for ever.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

enum class LocalPathKind { Missing, File, Folder, Other };

// Asked once with stat (a link counts as what it points to). A path holding
// a NUL byte is Missing: the system would look at a shorter name.
LocalPathKind KindOfLocalPath(std::string_view path);

// A regular file or a folder.
bool IsLocalFileOrFolder(std::string_view path);

// Appends what `path` stands for: a playlist file its entries, a folder the
// audio files below it as Add Folder lists them (sorted, recursive), another
// regular file itself. Missing paths and anything else add nothing.
void AppendLocalArgument(std::string_view path, std::vector<std::string>& entries);

}  // namespace harkwell
