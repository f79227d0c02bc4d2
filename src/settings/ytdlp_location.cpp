// Finding the yt-dlp program: the program's own copy first, then one shipped
// beside the executable, then the one on the search path.
#include "settings/ytdlp_location.h"

#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace harkwell {
namespace {

constexpr const char* kProgramName = "yt-dlp";

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool IsExecutableFile(const std::filesystem::path& path) {
  return IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// Only absolute folders: the location is stored and later run from whatever
// the working folder is then, so "." or a relative entry would not mean the
// same program.
std::string FindProgramOnPath(std::string_view program, const EnvironmentLookup& environment) {
  const auto path = LookUp(environment, "PATH");
  if (!path) return {};
  std::string_view rest = *path;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      const std::filesystem::path candidate = std::filesystem::path(folder) / program;
      if (IsExecutableFile(candidate)) return candidate.string();
    }
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

std::filesystem::path YtdlpOwnCopy(const EnvironmentLookup& environment) {
  if (const auto data = LookUp(environment, "XDG_DATA_HOME"); data && !data->empty() && data->front() == '/') {
    return std::filesystem::path(*data) / "Harkwell" / kProgramName;
  }
  const auto home = LookUp(environment, "HOME");
  if (!home || home->empty()) return {};
  return std::filesystem::path(*home) / ".local/share/Harkwell" / kProgramName;
}

std::string DetectYtdlpLocation(const std::filesystem::path& executableDirectory,
                                const EnvironmentLookup& environment) {
  const std::vector<std::filesystem::path> candidates = {
      YtdlpOwnCopy(environment), executableDirectory / "lib" / kProgramName, executableDirectory / kProgramName};
  for (const auto& candidate : candidates) {
    if (!candidate.empty() && IsRegularFile(candidate)) return candidate.string();
  }
  return FindProgramOnPath(kProgramName, environment);
}

}  // namespace harkwell
