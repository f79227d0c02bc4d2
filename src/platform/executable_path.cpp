// Where the running program lives: the counterpart of the module file name.
#include "platform/executable_path.h"

#include <system_error>

namespace harkwell {

std::filesystem::path ExecutablePath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self;
}

std::filesystem::path ExecutableDirectory() {
  const std::filesystem::path self = ExecutablePath();
  if (self.empty()) {
    std::error_code error;
    return std::filesystem::current_path(error);
  }
  return self.parent_path();
}

}  // namespace harkwell
