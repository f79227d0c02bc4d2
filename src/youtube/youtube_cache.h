// The YouTube audio cache: "yt-<id>.<ext>" files the player plays from, the
// empty "yt-<id>.v2" marker (no background refresh wanted for that id), and
// "yt-<id>.refresh.<ext>" fresh copies waiting to replace the cached audio.
// Ids must be usable (IsUsableId); any other id finds and makes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "youtube/ytdlp_command.h"

namespace harkwell {

class YouTubeCache {
 public:
  explicit YouTubeCache(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& Folder() const { return folder_; }

  // The first existing "yt-<id>" file with ".m4a", ".mp4", ".aac", ".mp3",
  // ".webm" or ".opus".
  std::optional<std::filesystem::path> CachedAudio(std::string_view id) const;
  bool HasMarker(std::string_view id) const;
  void CreateMarker(std::string_view id) const;
  bool HasRefreshCopy(std::string_view id) const;
  // Moves the first refresh copy (".m4a", ".mp4", ".aac", ".mp3") over
  // "yt-<id>" with its extension, removes a cached file of another
  // extension, and creates the marker. True when a copy was moved.
  bool PromoteRefreshCopy(std::string_view id) const;

  // yt-dlp output templates: "<folder>/yt-<id>.%(ext)s" and
  // "<folder>/yt-<id>.refresh.%(ext)s".
  std::string OutputTemplate(std::string_view id) const;
  std::string RefreshTemplate(std::string_view id) const;

  struct Contents {
    int files = 0;
    std::uintmax_t bytes = 0;
  };
  // The "yt-*.*" files (not folders) of the cache.
  Contents Measure() const;
  // Removes those files, except the ones of `busyIds` (downloads running
  // now); returns how many were removed.
  int Clear(const std::set<std::string>& busyIds) const;
  // Removes what interrupted downloads left: yt-dlp's ".part", ".ytdl" and
  // ".temp." files. Only while no download runs.
  void RemoveLeftovers() const;

 private:
  std::filesystem::path folder_;
};

// Makes sure the audio of `id` is cached: the cached file when there is one,
// else a run of yt-dlp into the cache (the marker is created after it).
// Nothing when yt-dlp fails, is cancelled or leaves no audio file.
std::optional<std::filesystem::path> DownloadToCache(const YouTubeCache& cache, const YtdlpProgram& ytdlp,
                                                     std::string_view webBase, std::string_view id,
                                                     const std::atomic<bool>* cancel);

// Fetches a fresh copy of a cached video beside it (a refresh download);
// nothing when the marker or a refresh copy is there already.
void RefreshCachedAudio(const YouTubeCache& cache, const YtdlpProgram& ytdlp, std::string_view webBase,
                        std::string_view id, const std::atomic<bool>* cancel);

}  // namespace harkwell
