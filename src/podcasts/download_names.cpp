// File names for downloads. Titles come from feeds, so every rule here is
// about keeping one plain file name inside the chosen folder.
#include "podcasts/download_names.h"

#include <set>
#include <system_error>

#include "podcasts/xml_text.h"
#include "settings/user_folders.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

bool IsReserved(char c) {
  constexpr std::string_view kReserved = "/\\:*?\"<>|";
  return kReserved.find(c) != std::string_view::npos;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// Bytes from 0x80 up are kept as they are, so UTF-8 titles pass through whole; only ASCII control
// bytes are dropped and the listed separators and reserved characters turn into '_'.
std::string SanitizeFileName(std::string_view title) {
  std::string name;
  name.reserve(title.size());
  for (const char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    name += IsReserved(c) ? '_' : c;
  }
  // Leading dots are removed, so no name can be "." or "..". A title made only of dots finds no
  // other character and is erased to empty; "..x" becomes "x".
  const std::size_t first = name.find_first_not_of('.');
  name.erase(0, first == std::string::npos ? name.size() : first);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  return name;
}

// Example: a URL whose path ends in "show/ep.M4A?t=1#a" gives ".M4A". The dot is returned with the
// letters, in their original case.
std::string ExtensionFromUrl(std::string_view url) {
  const std::size_t scheme = url.find("://");
  std::string_view path = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  if (scheme != std::string_view::npos) {
    // After the scheme, the host runs to the first '/', '?' or '#'. When the path does not begin
    // there, it is empty, so a dot in the host name is never taken as an extension.
    const std::size_t pathStart = path.find_first_of("/?#");
    path = pathStart == std::string_view::npos || path[pathStart] != '/' ? std::string_view() : path.substr(pathStart);
  }
  path = path.substr(0, path.find_first_of("?#"));
  const std::string_view segment = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  const std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos) return ".mp3";
  const std::string_view letters = segment.substr(dot + 1);
  // Only one to five ASCII letters or digits count, so a segment such as "v1.2-final" or one
  // ending in a bare dot falls back to ".mp3".
  if (letters.empty() || letters.size() > 5) return ".mp3";
  for (const char c : letters) {
    if (!IsAlphanumeric(c)) return ".mp3";
  }
  return std::string(segment.substr(dot));
}

std::string FitFileName(std::string_view base, std::string_view suffix, std::string_view extension) {
  // Example: with suffix " (2)" and extension ".mp3", the base may keep 250 - 4 - 4 = 242 bytes.
  const std::size_t room = kEpisodeFileNameBytes - suffix.size() - extension.size();
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && IsContinuationByte(base[cut])) --cut;
    base = base.substr(0, cut);
    // A cut may leave a trailing space or dot, which the name rules forbid.
    while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.remove_suffix(1);
  }
  return std::string(base) + std::string(suffix) + std::string(extension);
}

fs::path DownloadsFolder(const Settings& settings, const EnvironmentLookup& environment) {
  // A setting of only blanks counts as unset.
  const std::string_view configured = TrimBlanks(settings.downloadsPath);
  if (!configured.empty()) return fs::path(configured);
  return UserFolder("DOWNLOAD", "Downloads", environment);
}

fs::path EpisodeFolder(const fs::path& downloads, bool organizeByFeed, std::string_view subscriptionName) {
  if (!organizeByFeed) return downloads;
  const std::string name = SanitizeFileName(subscriptionName);
  // The feed folder's name goes through the same rules and length cap as a file name; a name that
  // sanitizes to empty keeps the episodes in the downloads folder itself.
  return name.empty() ? downloads : downloads / FitFileName(name, "", "");
}

DownloadPlan PlanDownloads(const std::vector<Episode>& episodes, const fs::path& folder) {
  DownloadPlan plan;
  std::set<std::string> chosen;
  for (const Episode& episode : episodes) {
    if (episode.audioUrl.empty()) {
      ++plan.skipped;
      continue;
    }
    std::string base = SanitizeFileName(episode.title);
    if (base.empty()) base = "episode";
    const std::string extension = ExtensionFromUrl(episode.audioUrl);
    std::string name = FitFileName(base, "", extension);
    std::error_code error;
    // Only the plain name, without a number, is checked on disk. An error while checking counts as
    // "not there".
    if (fs::exists(folder / name, error)) {
      ++plan.skipped;
      continue;
    }
    // Repeats are counted only within this plan. Example: three episodes titled "News" give
    // "News.mp3", "News (2).mp3" and "News (3).mp3".
    for (int number = 2; chosen.count(name) != 0; ++number) {
      name = FitFileName(base, " (" + std::to_string(number) + ")", extension);
    }
    chosen.insert(name);
    plan.entries.push_back({episode.audioUrl, folder / name});
  }
  return plan;
}

bool IsInsideFolder(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path absolutePath = fs::absolute(path, error).lexically_normal();
  const fs::path absoluteFolder = fs::absolute(folder, error).lexically_normal();
  if (error) return false;
  const fs::path relative = absolutePath.lexically_relative(absoluteFolder);
  // The relative path starts with ".." when `path` lies outside, is "." when it is the folder
  // itself, and is empty when no relative path exists (a different root). All three count as not
  // inside.
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

}  // namespace harkwell
