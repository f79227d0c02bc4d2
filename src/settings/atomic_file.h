// Replacing a file so that readers and crashes see either the old or the new
// content, never half of it.
#pragma once

#include <filesystem>
#include <string_view>

namespace harkwell {

// Writes `content` to a temporary file beside `path`, flushes it to disk and
// renames it over `path` (a symbolic link is followed, so the link stays). The
// old file's permission bits are kept; a new file gets 0600. Returns false on
// any failure and then removes the temporary file. Never throws.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace harkwell
