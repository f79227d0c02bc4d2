// Screenshot folder and file names.
#include "video/screenshot_file.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include "settings/user_folders.h"

namespace harkwell {
namespace {

// Byte cap on the cleaned video name, before the time and extension are appended.
constexpr std::size_t kNameLimitBytes = 120;
// ScreenshotPath tries numbered copies from "(2)" up to "(9999)"; past that it returns the last
// candidate.
constexpr int kMaximumCopies = 10000;

// Whole UTF-8 characters only: a cut never leaves half of one.
std::string CutAtCharacter(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string CleanName(std::string_view name) {
  std::string clean;
  for (const char c : name) {
    // A "/" would make a subfolder of the name; it and every control byte become a space.
    const bool unwanted = c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    clean.push_back(unwanted ? ' ' : c);
  }
  // Leading spaces and dots are dropped, so the file name never starts with a dot; a name made
  // only of them, or empty, becomes "Screenshot".
  const std::size_t first = clean.find_first_not_of(" .");
  if (first == std::string::npos) return "Screenshot";
  clean = CutAtCharacter(clean.substr(first), kNameLimitBytes);
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

std::string MomentText(double positionSeconds) {
  // Negative, NaN or infinite positions count as 0; e.g. 3725.9 s floors to 3725 and prints
  // "1-02-05".
  const long long whole = std::isfinite(positionSeconds) && positionSeconds > 0 ? std::llround(std::floor(positionSeconds)) : 0;
  char text[48];
  std::snprintf(text, sizeof text, "%lld-%02lld-%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

}  // namespace

std::filesystem::path ScreenshotFolder(const EnvironmentLookup& environment) {
  const std::filesystem::path pictures = UserFolder("PICTURES", "Pictures", environment);
  // An empty pictures folder stays empty, which TakeScreenshot treats as a failure.
  return pictures.empty() ? pictures : pictures / "Harkwell";
}

std::filesystem::path ScreenshotPath(const std::filesystem::path& folder, std::string_view name,
                                     double positionSeconds) {
  const std::string stem = CleanName(name) + " " + MomentText(positionSeconds);
  std::filesystem::path candidate = folder / (stem + ".png");
  std::error_code error;
  // An error from exists reads as "not there" and ends the search at that candidate.
  for (int copy = 2; std::filesystem::exists(candidate, error) && copy < kMaximumCopies; ++copy) {
    candidate = folder / (stem + " (" + std::to_string(copy) + ").png");
  }
  return candidate;
}

}  // namespace harkwell
