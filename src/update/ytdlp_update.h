// Keeping the program's own copy of yt-dlp current: ask the releases API for
// yt-dlp's latest tag, and when it differs from the recorded one (or the copy
// is missing) download that release's Linux file beside the copy as ".new",
// check it against the release's SHA2-256SUMS, make it executable and rename
// it over the copy. Any failure leaves the old copy as it was. Worker threads
// only; nothing here is shown or spoken.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

namespace harkwell {

struct YtdlpUpdateRequest {
  std::string apiBase;             // UpdateApiBase
  std::string webBase;             // UpdateWebBase, where release files are downloaded
  std::filesystem::path ownCopy;   // $XDG_DATA_HOME/Harkwell/yt-dlp
  std::string storedVersion;       // YtdlpVersion: the tag of the own copy
  std::string releaseFile;         // YtdlpReleaseFile()
  std::string userAgent;
  const std::atomic<bool>* cancel = nullptr;
};

struct YtdlpUpdateResult {
  bool replaced = false;  // the own copy is now the release `tag`
  std::string tag;        // the latest release's tag, when one was read
  std::string detail;     // what happened, in English, for the log
};

// The most characters of YtdlpVersion the settings file keeps.
inline constexpr std::size_t kYtdlpVersionCharacters = 63;

// The release file for this machine: the standalone "yt-dlp_linux" (x86_64)
// or "yt-dlp_linux_aarch64", which carry their own Python; else the "yt-dlp"
// zipapp, which needs the machine's python3 (3.10 or newer).
std::string YtdlpReleaseFile(std::string_view machine);

YtdlpUpdateResult UpdateOwnYtdlp(const YtdlpUpdateRequest& request);

}  // namespace harkwell
