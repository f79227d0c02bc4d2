// What the updates say.
#include "update/update_texts.h"

#include <cstdio>
#include <string_view>

#include "i18n/localize.h"

namespace harkwell {
namespace {

// Only the release's commit is shortened, to its first 7 characters; the built commit is shown as
// it stands.
constexpr std::size_t kCommitDigits = 7;
constexpr double kBytesPerMegabyte = 1048576.0;

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The catalogue's format with its "%.1f", "%d" and "%%" filled in order;
// anything else is copied as it stands, so a translation can never read
// arguments it was not given.
std::string FillProgressFormat(std::string_view format, double first, double second, int percent) {
  std::string text;
  int decimalsUsed = 0;
  for (std::size_t at = 0; at < format.size(); ++at) {
    const std::string_view rest = format.substr(at);
    // Only the first two "%.1f" are filled, received size then total; a third is copied character
    // by character. Jumping `at` by 3, plus the loop's own step, moves past all four characters,
    // so "%.1f MB" goes on at the space.
    if (rest.substr(0, 4) == "%.1f" && decimalsUsed < 2) {
      text += OneDecimal(decimalsUsed++ == 0 ? first : second);
      at += 3;
    } else if (rest.substr(0, 2) == "%d") {
      text += std::to_string(percent);
      at += 1;
    } else if (rest.substr(0, 2) == "%%") {
      text += '%';
      at += 1;
    } else {
      // A lone "%" that starts none of the three forms, such as one at the end of the format, is
      // copied as an ordinary character.
      text += format[at];
    }
  }
  return text;
}

}  // namespace

std::string UpdateQuestion(const BuildIdentity& built, const UpdateInfo& info, CopyKind copy) {
  std::string text = Localize("A new version of Harkwell is available!") + "\n\n";
  text += Localize("Current version: ") + built.version + " (" + built.commit + ")\n";
  text += Localize("Latest version: ") + info.latestVersion;
  // An empty latest commit leaves out the parentheses; a commit shorter than 7 characters is shown
  // whole.
  if (!info.latestCommit.empty()) text += " (" + info.latestCommit.substr(0, kCommitDigits) + ")";
  text += "\n\n";
  if (copy == CopyKind::kInstalled) {
    text += Localize("This copy of Harkwell was installed as a package: update it with your system's package manager.");
    text += "\n\n" + Localize("Do you want to open the release page?");
  } else {
    text += Localize("Do you want to download and install the update?");
  }
  return text;
}

int DownloadPercent(std::uint64_t receivedBytes, std::uint64_t totalBytes) {
  // An unknown total of 0 gives 0 instead of dividing by zero.
  if (totalBytes == 0) return 0;
  // Receiving more than the announced total still stops at 100.
  if (receivedBytes >= totalBytes) return 100;
  // The division truncates: 1572864 of 12582912 bytes is 12, not 12.5.
  return static_cast<int>(receivedBytes * 100 / totalBytes);
}

std::string DownloadProgressText(std::uint64_t receivedBytes, std::uint64_t totalBytes) {
  // Zero received bytes gives this text whatever the total is.
  if (receivedBytes == 0) return Localize("Preparing download...");
  // Both sizes are divided by 1048576, so 1572864 bytes shows as 1.5. An unknown total shows as
  // 0.0 MB and 0%.
  return FillProgressFormat(Localize("Downloading: %.1f MB / %.1f MB (%d%%)"),
                            static_cast<double>(receivedBytes) / kBytesPerMegabyte,
                            static_cast<double>(totalBytes) / kBytesPerMegabyte,
                            DownloadPercent(receivedBytes, totalBytes));
}

}  // namespace harkwell
