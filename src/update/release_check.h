// Does the project's newest release differ from this build? One GET of the
// repository's release list, parsed as JSON, and the choice of the files this
// copy could update from. Worker threads only: it blocks on the network.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "update/asset_choice.h"
#include "update/release_list.h"

namespace harkwell {

// What this program is, as the build set it (core/version.h).
struct BuildIdentity {
  std::string version;  // "1.0.22"
  std::string commit;   // seven hexadecimal digits, or "unknown"
};

// A copy installed by a package is updated by its package manager; a
// portable copy replaces its own folder.
enum class CopyKind { kPortable, kInstalled };

// The addresses of section Services that the updates use.
struct UpdateServices {
  std::string apiBase;     // UpdateApiBase: scheme, host and optional port
  std::string webBase;     // UpdateWebBase: where release pages and downloads live
  std::string repository;  // UpdateRepository: "owner/name"
};

struct UpdateInfo {
  bool updateAvailable = false;
  std::string latestVersion;
  std::string latestCommit;
  AssetChoice assets;
  std::string releasePage;  // the release's web page, for an installed copy
  // The catalogue key of what went wrong; empty when the check worked.
  std::string error;
};

// The error keys a check can give.
inline constexpr const char* kCheckConnectError =
    "Failed to connect to GitHub. Please check your internet connection.";
inline constexpr const char* kCheckRateLimited = "GitHub is limiting requests right now. Please try again in a few minutes.";
inline constexpr const char* kCheckNoReleases = "No releases found.";
inline constexpr const char* kCheckNoLinuxDownload = "No Linux download available for this release.";

// The header lines every request to the releases API carries.
std::vector<std::string> ReleaseApiHeaders();
// "Harkwell/1.0.22".
std::string UserAgentFor(const BuildIdentity& identity);

// The release answered is newer than this build when its commit, cut to
// seven characters, is not the built one; without a commit (or without a
// known built commit) when the version texts differ. Only equality counts: a
// release withdrawn in favour of an older one is offered too.
bool IsUpdateAvailable(const BuildIdentity& built, const ReleaseIdentity& latest);

// "owner/name" with letters, digits, ".", "-" and "_" only.
bool IsRepositoryName(std::string_view repository);

// The whole check; `cancel` (may be null) stops the request.
UpdateInfo CheckLatestRelease(const UpdateServices& services, const BuildIdentity& built, CopyKind copy,
                              std::string_view machine, const std::atomic<bool>* cancel);

// The decision from an answer already received (the check without the request).
UpdateInfo EvaluateReleaseAnswer(const net::HttpResponse& answer, const UpdateServices& services,
                                 const BuildIdentity& built, CopyKind copy, std::string_view machine);

}  // namespace harkwell
