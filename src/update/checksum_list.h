// Checksum lists as release tools write them ("SHA256SUMS", yt-dlp's
// "SHA2-256SUMS"): one "<hex digest>  <file name>" line per file, the name
// marked "*" in binary mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harkwell {

// The lower-case SHA-256 digest listed for exactly `fileName`; nothing when
// no well-formed line names it, or when two lines name it differently.
std::optional<std::string> ListedSha256(std::string_view list, std::string_view fileName);

}  // namespace harkwell
