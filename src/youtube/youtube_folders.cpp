// The cache and downloads folders of the XDG layout.
#include "youtube/youtube_folders.h"

#include <system_error>

#include "settings/user_folders.h"

namespace harkwell {

std::filesystem::path YouTubeCacheFolder(const EnvironmentLookup& environment) {
  const auto cache = LookUp(environment, "XDG_CACHE_HOME");
  // XDG_CACHE_HOME counts only when it is absolute. Unset, empty or relative falls back to HOME;
  // for example, HOME=/home/u gives /home/u/.cache/Harkwell/YouTubeCache.
  if (cache && !cache->empty() && cache->front() == '/') {
    return std::filesystem::path(*cache) / "Harkwell" / "YouTubeCache";
  }
  const auto home = LookUp(environment, "HOME");
  // With no HOME the result is an empty path, which EnsureFolder refuses.
  if (!home || home->empty()) return {};
  return std::filesystem::path(*home) / ".cache" / "Harkwell" / "YouTubeCache";
}

std::filesystem::path YouTubeDownloadsFolder(const EnvironmentLookup& environment) {
  const std::filesystem::path downloads = UserFolder("DOWNLOAD", "Downloads", environment);
  // The result is empty when the user folder is unknown.
  if (downloads.empty()) return {};
  return downloads / "Harkwell" / "YouTube";
}

bool EnsureFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A creation error is ignored; the result is whether a directory exists afterward, so an
  // existing folder succeeds.
  return std::filesystem::is_directory(folder, error);
}

}  // namespace harkwell
