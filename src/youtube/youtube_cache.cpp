// The cache folder's files.
#include "youtube/youtube_cache.h"

#include <array>
#include <fstream>
#include <system_error>

#include "youtube/youtube_folders.h"
#include "youtube/youtube_links.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// The order CachedAudio looks in. PromoteRefreshCopy removes each of these other than the promoted
// extension.
constexpr std::array<std::string_view, 6> kAudioExtensions = {".m4a", ".mp4", ".aac", ".mp3", ".webm", ".opus"};
// Only these four extensions count as refresh copies for HasRefreshCopy and PromoteRefreshCopy.
constexpr std::array<std::string_view, 4> kRefreshExtensions = {".m4a", ".mp4", ".aac", ".mp3"};

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool Remove(const fs::path& path) {
  std::error_code error;
  return fs::remove(path, error);
}

std::string Stem(std::string_view id) { return "yt-" + std::string(id); }

// The id part of a cache file name "yt-<id>.<...>"; empty for other names.
std::string_view IdOfName(std::string_view name) {
  // For "yt-abc.m4a" the id is "abc". "yt-abc" (no dot) and "yt-.m4a" give an empty id and are not
  // treated as cache files.
  if (!name.starts_with("yt-")) return {};
  name.remove_prefix(3);
  const auto dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

template <class Visit>
void ForEachCacheFile(const fs::path& folder, Visit visit) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code typeError;
    // Folders, and entries whose type cannot be read, are skipped; an iteration error ends the
    // walk early.
    if (!entry->is_regular_file(typeError)) continue;
    const std::string name = entry->path().filename().string();
    if (!IdOfName(name).empty()) visit(*entry, name);
  }
}

}  // namespace

std::optional<fs::path> YouTubeCache::CachedAudio(std::string_view id) const {
  if (!IsUsableId(id) || folder_.empty()) return std::nullopt;
  for (std::string_view extension : kAudioExtensions) {
    fs::path candidate = folder_ / (Stem(id) + std::string(extension));
    if (IsFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool YouTubeCache::HasMarker(std::string_view id) const {
  return IsUsableId(id) && IsFile(folder_ / (Stem(id) + ".v2"));
}

void YouTubeCache::CreateMarker(std::string_view id) const {
  if (!IsUsableId(id) || !EnsureFolder(folder_)) return;
  // The temporary stream creates or empties the file and closes it at once. HasMarker checks only
  // that the file exists.
  std::ofstream(folder_ / (Stem(id) + ".v2"), std::ios::trunc);
}

bool YouTubeCache::HasRefreshCopy(std::string_view id) const {
  if (!IsUsableId(id)) return false;
  for (std::string_view extension : kRefreshExtensions) {
    if (IsFile(folder_ / (Stem(id) + ".refresh" + std::string(extension)))) return true;
  }
  return false;
}

bool YouTubeCache::PromoteRefreshCopy(std::string_view id) const {
  if (!IsUsableId(id)) return false;
  for (std::string_view extension : kRefreshExtensions) {
    const fs::path copy = folder_ / (Stem(id) + ".refresh" + std::string(extension));
    if (!IsFile(copy)) continue;
    const fs::path target = folder_ / (Stem(id) + std::string(extension));
    // The copy replaces the target in one step; the old file of another
    // extension goes only once the new one is in place.
    std::error_code error;
    // rename replaces an existing target of the same extension. If it fails, the copy stays and
    // nothing else changes.
    fs::rename(copy, target, error);
    if (error) return false;
    for (std::string_view other : kAudioExtensions) {
      if (other != extension) Remove(folder_ / (Stem(id) + std::string(other)));
    }
    // The marker stops RefreshCachedAudio from fetching this id again.
    CreateMarker(id);
    return true;
  }
  return false;
}

std::string YouTubeCache::OutputTemplate(std::string_view id) const {
  return (folder_ / (Stem(id) + ".%(ext)s")).string();
}

std::string YouTubeCache::RefreshTemplate(std::string_view id) const {
  return (folder_ / (Stem(id) + ".refresh.%(ext)s")).string();
}

YouTubeCache::Contents YouTubeCache::Measure() const {
  Contents contents;
  ForEachCacheFile(folder_, [&contents](const fs::directory_entry& entry, const std::string&) {
    std::error_code error;
    const std::uintmax_t size = entry.file_size(error);
    ++contents.files;
    // A file whose size cannot be read is still counted, with no bytes added.
    if (!error) contents.bytes += size;
  });
  return contents;
}

int YouTubeCache::Clear(const std::set<std::string>& busyIds) const {
  int removed = 0;
  ForEachCacheFile(folder_, [&](const fs::directory_entry& entry, const std::string& name) {
    // Markers, refresh copies and leftovers of a busy id stay too, because the id is taken from
    // the name's prefix.
    if (busyIds.count(std::string(IdOfName(name))) == 0 && Remove(entry.path())) ++removed;
  });
  return removed;
}

void YouTubeCache::RemoveLeftovers() const {
  ForEachCacheFile(folder_, [](const fs::directory_entry& entry, const std::string& name) {
    // These are suffix and substring matches, so "yt-abc.m4a.part" or "yt-abc.m4a.part-Frag3" goes
    // while "yt-abc.m4a" stays.
    if (name.ends_with(".part") || name.ends_with(".ytdl") || name.find(".temp.") != std::string::npos ||
        name.find(".part-Frag") != std::string::npos) {
      Remove(entry.path());
    }
  });
}

std::optional<fs::path> DownloadToCache(const YouTubeCache& cache, const YtdlpProgram& ytdlp,
                                        std::string_view webBase, std::string_view id,
                                        const std::atomic<bool>* cancel) {
  if (!IsUsableId(id)) return std::nullopt;
  // An existing file is returned without running yt-dlp, even when it has no marker.
  if (auto cached = cache.CachedAudio(id)) return cached;
  if (!IsYtdlpAvailable(ytdlp.path) || !EnsureFolder(cache.Folder())) return std::nullopt;
  const ChildProcessResult run = RunYtdlp(
      ytdlp, DownloadArguments(DownloadKind::Cache, cache.OutputTemplate(id), WatchUrl(webBase, id)),
      std::chrono::milliseconds(0), cancel);
  // Only a cancel counts as failure here. After any other outcome the cache is checked, so an
  // audio file yt-dlp left behind counts.
  if (run.outcome == ChildProcessResult::Outcome::Cancelled) return std::nullopt;
  auto cached = cache.CachedAudio(id);
  // A fresh download is current, so it gets the marker and no refresh follows.
  if (cached) cache.CreateMarker(id);
  return cached;
}

void RefreshCachedAudio(const YouTubeCache& cache, const YtdlpProgram& ytdlp, std::string_view webBase,
                        std::string_view id, const std::atomic<bool>* cancel) {
  // A marker means the audio was refreshed or freshly downloaded; a waiting refresh copy means the
  // last refresh has not been promoted yet. Either one skips the run.
  if (!IsUsableId(id) || cache.HasMarker(id) || cache.HasRefreshCopy(id) || !IsYtdlpAvailable(ytdlp.path)) return;
  // The output lands as "yt-<id>.refresh.<ext>", the name HasRefreshCopy and PromoteRefreshCopy
  // look for.
  RunYtdlp(ytdlp, DownloadArguments(DownloadKind::Refresh, cache.RefreshTemplate(id), WatchUrl(webBase, id)),
           std::chrono::milliseconds(0), cancel);
}

}  // namespace harkwell
