// Which files of a release this copy of the program can use: the portable
// archive for this machine, the checksum list that vouches for it, and the
// distribution package an installed copy would be updated from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "update/release_list.h"

namespace harkwell {

struct AssetChoice {
  ReleaseAsset archive;    // a .tar.gz or .tar.xz holding the program folder; empty name when none
  ReleaseAsset checksums;  // "SHA256SUMS"; empty name when the release publishes none
  ReleaseAsset package;    // a .deb; empty name when none
};

// Assets named for another system ("windows", "win64", "win32", "macos",
// "darwin", "mac-", "-mac") are never chosen. The archive is the last one whose
// name says "linux" and this machine's architecture (`machine` as uname
// reports it: "x86_64" also answers to "amd64", "aarch64" to "arm64"), else
// the first archive that names no other architecture.
AssetChoice ChooseLinuxAssets(const std::vector<ReleaseAsset>& assets, std::string_view machine);

// This machine's architecture as uname reports it ("x86_64", "aarch64").
std::string MachineArchitecture();

}  // namespace harkwell
