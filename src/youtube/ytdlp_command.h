// yt-dlp as this program runs it: the argument vectors of each use and one
// run. Every run ignores yt-dlp's configuration files (one planted in its
// working folder would otherwise change what it does), starts in a fixed
// folder, and puts "--" before the one positional argument.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"

namespace harkwell {

struct YtdlpProgram {
  std::filesystem::path path;           // empty: yt-dlp is not available
  std::filesystem::path workingFolder;  // the cache folder; "/" when empty
};

// A search is bounded; downloads run as long as they need, cancellable.
inline constexpr std::chrono::milliseconds kYtdlpSearchTimeout{60000};
inline constexpr std::chrono::milliseconds kYtdlpVersionTimeout{10000};

// Whether `path` names an executable file.
bool IsYtdlpAvailable(const std::filesystem::path& path);

std::vector<std::string> VersionArguments();
// "ytsearch<count>:<query>", the query as it stands (no argument can start
// with "-" after the prefix, and "--" comes first anyway).
std::vector<std::string> SearchArguments(std::string_view query, int count);
std::vector<std::string> PlaylistArguments(std::string_view playlistUrl);

enum class DownloadKind {
  Cache,    // the audio for playing, into the cache
  Refresh,  // a fresh copy of a cached file, beside it, never over anything
  Folder,   // a copy to keep, into the Downloads folder, never over anything
};
std::vector<std::string> DownloadArguments(DownloadKind kind, std::string_view outputTemplate,
                                           std::string_view watchUrl);

// Runs yt-dlp with "--ignore-config" before `arguments`. A run without a
// yt-dlp fails to start.
ChildProcessResult RunYtdlp(const YtdlpProgram& program, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout, const std::atomic<bool>* cancel);

}  // namespace harkwell
