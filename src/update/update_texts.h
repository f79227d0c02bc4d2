// What the updates say: the question asked when a release is newer, and the
// progress dialog's line.
#pragma once

#include <cstdint>
#include <string>

#include "update/release_check.h"

namespace harkwell {

// "A new version of Harkwell is available!", both versions (with their
// commits), and what Yes does: download and install for a portable copy,
// open the release page for an installed one.
std::string UpdateQuestion(const BuildIdentity& built, const UpdateInfo& info, CopyKind copy);

// "Downloading: 1.5 MB / 12.0 MB (12%)" in the interface language;
// "Preparing download..." before the first byte.
std::string DownloadProgressText(std::uint64_t receivedBytes, std::uint64_t totalBytes);

// The bar's value, 0..100 (0 while the total is unknown).
int DownloadPercent(std::uint64_t receivedBytes, std::uint64_t totalBytes);

}  // namespace harkwell
