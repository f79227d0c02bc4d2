// Finding the program's icon files beside it or in its installation.
#include "platform/program_icons.h"

#include <system_error>

#include "platform/desktop_entry.h"

namespace harkwell {
namespace {

// Ascending order matters: ProgramIconFile returns the first existing size that is large enough,
// which is then the smallest such.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::filesystem::path PngOf(const std::filesystem::path& theme, int size) {
  const std::string folder = std::to_string(size) + "x" + std::to_string(size);
  return theme / folder / "apps" / (std::string(kIconName) + ".png");
}

}  // namespace

std::filesystem::path ProgramIconTheme(const std::filesystem::path& executableDirectory) {
  std::error_code error;
  // The folder beside the executable is tried before the installation's share folder. A folder
  // counts only when it holds the scalable SVG, whatever PNGs it has.
  for (const std::filesystem::path& theme : {executableDirectory / "icons" / "hicolor",
                                             executableDirectory.parent_path() / "share" / "icons" / "hicolor"}) {
    if (std::filesystem::is_regular_file(theme / "scalable" / "apps" / (std::string(kIconName) + ".svg"), error)) {
      return theme;
    }
  }
  return {};
}

std::filesystem::path ProgramIconFile(const std::filesystem::path& executableDirectory, int pixels) {
  const std::filesystem::path theme = ProgramIconTheme(executableDirectory);
  if (theme.empty()) return {};
  std::error_code error;
  std::filesystem::path largest;
  // With pixels 40 and only 32 and 48 present, 32 is remembered and 48 is returned. With pixels
  // 512, no size qualifies and the largest existing PNG, 256, is returned.
  for (const int size : kIconSizes) {
    const std::filesystem::path png = PngOf(theme, size);
    if (!std::filesystem::is_regular_file(png, error)) continue;
    if (size >= pixels) return png;
    largest = png;
  }
  return largest;
}

}  // namespace harkwell
