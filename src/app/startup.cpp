// What the process does before any window exists.
#include "app/startup.h"

#include <filesystem>
#include <system_error>

#include "playlist/local_path.h"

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

PlayQueue InitialQueue(const std::vector<std::string>& fileArguments, const QueueHooks& hooks) {
  PlayQueue queue;
  for (const std::string& path : fileArguments) AppendLocation(hooks, path, queue.entries);
  return queue;
}

}  // namespace harkwell
