// The recent files: the last ten local files played, most recent first, no
// two equal without regard to case, and the texts of the submenu built from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

inline constexpr std::size_t kRecentFilesMaximum = 10;

// Ignores empty locations and anything with "://" in it.
void AddRecentFile(std::vector<std::string>& recentFiles, std::string_view location);

// "&1 name" ... "&0 name" for the tenth, with the file name part of each
// entry; empty when the list is (the menu then shows one grey "(Empty)").
std::vector<std::string> RecentMenuTexts(const std::vector<std::string>& recentFiles);


}  // namespace harkwell
