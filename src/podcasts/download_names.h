// Where episode downloads go and under which names: the downloads folder,
// the optional folder per feed, and file names made from episode titles so
// that no title can lead a file out of the downloads folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "podcasts/feed.h"
#include "settings/environment.h"
#include "settings/settings.h"

namespace harkwell {

// Longest file name kept, in bytes: "NAME.part" must fit in the 255 bytes a
// Linux file name may have while the download runs.
inline constexpr std::size_t kEpisodeFileNameBytes = 250;
inline constexpr std::string_view kPartialSuffix = ".part";

// `title` as one file name: path and reserved characters ('/', '\\', ':',
// '*', '?', '"', '<', '>', '|') become '_', control characters are dropped,
// leading dots and trailing spaces and dots removed. Empty when nothing is left.
std::string SanitizeFileName(std::string_view title);

// The extension of the URL's path (".m4a"), the query and fragment ignored:
// a dot in the last path segment followed by one to five letters or digits.
// ".mp3" otherwise.
std::string ExtensionFromUrl(std::string_view url);

// `base` + `suffix` + `extension`, with `base` cut on a character boundary so
// the whole fits in kEpisodeFileNameBytes.
std::string FitFileName(std::string_view base, std::string_view suffix, std::string_view extension);

// The downloads folder: the Downloads Path setting when set, else the
// desktop's Downloads folder. Empty when there is neither.
std::filesystem::path DownloadsFolder(const Settings& settings,
                                      const EnvironmentLookup& environment = ProcessEnvironment());
// The folder for one feed's episodes: `downloads`, or its sub-folder named
// after the subscription when organising by feed.
std::filesystem::path EpisodeFolder(const std::filesystem::path& downloads, bool organizeByFeed,
                                    std::string_view subscriptionName);

struct DownloadEntry {
  std::string url;
  std::filesystem::path target;
};

struct DownloadPlan {
  std::vector<DownloadEntry> entries;
  int skipped = 0;  // no audio URL, or already downloaded
};

// One entry per episode to fetch into `folder`: named after its title (or
// "episode") with its URL's extension; an episode whose file exists is
// skipped; names repeated within the plan get " (2)", " (3)"...
DownloadPlan PlanDownloads(const std::vector<Episode>& episodes, const std::filesystem::path& folder);

// Whether `path` lies inside `folder` (both made absolute and normal).
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace harkwell
