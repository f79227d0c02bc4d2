// The recent-files list and its menu texts.
#include "playlist/recent_files.h"

#include <algorithm>

#include "support/file_name.h"

namespace harkwell {
namespace {

// Case-insensitive for ASCII letters; other letters compare exactly, which is
// what the file system would do with them anyway.
bool EqualIgnoringCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(a) == lower(b);
         });
}

}  // namespace

void AddRecentFile(std::vector<std::string>& recentFiles, std::string_view location) {
  if (location.empty() || location.find("://") != std::string_view::npos) return;
  std::erase_if(recentFiles, [location](const std::string& entry) { return EqualIgnoringCase(entry, location); });
  recentFiles.insert(recentFiles.begin(), std::string(location));
  if (recentFiles.size() > kRecentFilesMaximum) recentFiles.resize(kRecentFilesMaximum);
}

std::vector<std::string> RecentMenuTexts(const std::vector<std::string>& recentFiles) {
  std::vector<std::string> texts;
  for (std::size_t index = 0; index < recentFiles.size() && index < kRecentFilesMaximum; ++index) {
    texts.push_back("&" + std::to_string((index + 1) % 10) + " " + std::string(FileNamePart(recentFiles[index])));
  }
  return texts;
}

}  // namespace harkwell
