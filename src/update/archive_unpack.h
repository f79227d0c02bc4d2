// Unpacking a downloaded program archive into a fresh folder, safely: every
// member is checked before anything is written, and the archive is refused
// whole when one member could write outside the folder (an absolute path, a
// ".." component, a link leading outside, a member beneath a link), is a
// device or pipe, appears twice, or when the archive holds no program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace harkwell {

struct UnpackLimits {
  std::uint64_t maxBytes = 4ull * 1024 * 1024 * 1024;  // all files together
  std::size_t maxMembers = 100000;
};

struct UnpackResult {
  bool ok = false;
  std::string problem;  // why the archive was refused or could not be written, in English
  // The unpacked program folder: the destination itself, or the one folder
  // the archive keeps everything in.
  std::filesystem::path programFolder;
};

// Checks every member of `archive`, then writes them below `destination`, an
// existing empty folder. The program folder must hold a regular file named
// `programName`. File modes keep their permission bits without set-id bits.
// On failure the destination may hold part of the archive: the caller
// removes it.
UnpackResult UnpackProgramArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                  std::string_view programName, const UnpackLimits& limits = {});

}  // namespace harkwell
