// Which files of a release this copy of the program can use.
#include "update/asset_choice.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace harkwell {
namespace {

// Matched as substrings of the lower-cased name. "mac" needs a hyphen beside it, so a name like
// "macro_linux.tar.gz" is not taken for another system.
constexpr std::array<std::string_view, 7> kOtherSystems = {"windows", "win64", "win32", "macos",
                                                           "darwin",  "mac-",  "-mac"};
// Architecture names as release files spell them; each group names one machine.
const std::vector<std::vector<std::string_view>> kArchitectures = {
    {"x86_64", "amd64"}, {"aarch64", "arm64"}, {"armv7", "armhf"}, {"i386", "i686"},
    {"riscv64"},         {"ppc64le"},          {"s390x"}};

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool NamesOtherSystem(std::string_view name) {
  return std::any_of(kOtherSystems.begin(), kOtherSystems.end(), [&](std::string_view mark) { return Contains(name, mark); });
}

bool NamesAny(std::string_view name, const std::vector<std::string_view>& spellings) {
  return std::any_of(spellings.begin(), spellings.end(), [&](std::string_view spelling) { return Contains(name, spelling); });
}

// The spellings of this machine's architecture; the machine name itself when
// it is none of the known ones.
std::vector<std::string_view> OwnSpellings(std::string_view machine) {
  for (const auto& group : kArchitectures) {
    if (std::find(group.begin(), group.end(), machine) != group.end()) return group;
  }
  // Prefix match, so "armv7l" joins the armv7 group.
  if (machine.rfind("armv7", 0) == 0) return kArchitectures[2];  // armv7l
  // An unknown machine's only spelling is its own name.
  return {machine};
}

bool NamesOtherArchitecture(std::string_view name, const std::vector<std::string_view>& own) {
  for (const auto& group : kArchitectures) {
    // Groups are compared by their first spelling. For an unknown machine, every known group
    // therefore counts as another architecture.
    if (group.front() == own.front()) continue;
    if (NamesAny(name, group)) return true;
  }
  return false;
}

}  // namespace

AssetChoice ChooseLinuxAssets(const std::vector<ReleaseAsset>& assets, std::string_view machine) {
  const std::vector<std::string_view> own = OwnSpellings(machine);
  AssetChoice choice;
  ReleaseAsset fallback;
  for (const ReleaseAsset& asset : assets) {
    const std::string name = Lowered(asset.name);
    // Exact, case-insensitive match, so "SHA256SUMS" qualifies and "SHA2-256SUMS" does not.
    if (name == "sha256sums") {
      choice.checksums = asset;
      continue;
    }
    if (NamesOtherSystem(name)) continue;
    if (EndsWith(name, ".deb")) {
      // The first .deb that names no other architecture wins.
      if (choice.package.name.empty() && !NamesOtherArchitecture(name, own)) choice.package = asset;
      continue;
    }
    if (!EndsWith(name, ".tar.gz") && !EndsWith(name, ".tar.xz")) continue;
    // A later match overwrites an earlier one, so the last archive naming both "linux" and this
    // architecture is kept.
    if (Contains(name, "linux") && NamesAny(name, own)) {
      choice.archive = asset;
    } else if (fallback.name.empty() && !NamesOtherArchitecture(name, own)) {
      fallback = asset;
    }
  }
  if (choice.archive.name.empty()) choice.archive = fallback;
  return choice;
}

std::string MachineArchitecture() {
  utsname names{};
  if (::uname(&names) != 0) return {};
  // On failure the empty string is returned instead.
  return names.machine;
}

}  // namespace harkwell
