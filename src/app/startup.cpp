// What the process decides before any toolkit is loaded: which arguments are
// files and whether a running copy should take them. The launcher compiles
// this file too, so it depends on nothing but the standard library.
#include "app/startup.h"

#include <filesystem>
#include <system_error>

#include "playlist/local_path_kind.h"

namespace harkwell {

std::vector<std::string> FileArguments(int argc, const char* const* argv) {
  std::vector<std::string> files;
  for (int index = 1; index < argc; ++index) {
    if (argv[index] == nullptr || argv[index][0] == '\0') continue;
    const std::filesystem::path path(argv[index]);
    if (!IsLocalFileOrFolder(argv[index])) continue;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    files.push_back((error ? path : absolute.lexically_normal()).string());
  }
  return files;
}

bool HandoverWanted(bool allowMultipleInstances, const std::vector<std::string>& fileArguments) {
  return !allowMultipleInstances || !fileArguments.empty();
}

}  // namespace harkwell
