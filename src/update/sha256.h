// The SHA-256 digest of a file, through libgcrypt (already the program's
// cryptographic library).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace harkwell {

// Lower-case hexadecimal digest of the file's bytes; nothing when the file
// cannot be read.
std::optional<std::string> FileSha256(const std::filesystem::path& file);

}  // namespace harkwell
