// Replacing a file so that readers and crashes see either the old or the new
// content, never half of it.
#pragma once

#include <filesystem>
#include <string_view>

namespace harkwell {

// Who may read a file that did not exist before: the settings file holds a
// protected key and stays the user's own; a saved playlist is an ordinary
// document and gets the usual 0666 less the umask.
enum class NewFileAccess { OwnerOnly, Shared };

// Writes `content` to a hidden temporary file beside `path`, flushes it to disk
// and renames it over `path` (a symbolic link is followed, so the link stays).
// The old file's permission bits are kept; a new file gets `access`. Returns
// false on any failure and then removes the temporary file. Never throws.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         NewFileAccess access = NewFileAccess::OwnerOnly);

}  // namespace harkwell
