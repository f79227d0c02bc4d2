// What a path given on the command line or handed over by another copy adds
// to the play queue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/local_path_kind.h"

namespace harkwell {

// Appends what `path` stands for: a playlist file its entries, a folder the
// audio files below it as Add Folder lists them (sorted, recursive), another
// regular file itself. Missing paths and anything else add nothing.
void AppendLocalArgument(std::string_view path, std::vector<std::string>& entries);

}  // namespace harkwell
