// Where the program's icon files are: a "hicolor" theme folder beside the
// program (a build or a portable copy: icons/hicolor/) or the one an
// installation shares (../share/icons/hicolor/ from bin/). Each holds
// SIZExSIZE/apps/harkwell.png and scalable/apps/harkwell.svg.
#pragma once

#include <filesystem>

namespace harkwell {

// The theme folder holding this program's icons; empty when neither has them.
std::filesystem::path ProgramIconTheme(const std::filesystem::path& executableDirectory);
// The PNG of the smallest size at least `pixels` wide (else the largest);
// empty when there is none.
std::filesystem::path ProgramIconFile(const std::filesystem::path& executableDirectory, int pixels);

}  // namespace harkwell
