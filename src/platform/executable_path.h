// Where the running program lives: the counterpart of the module file name.
#pragma once

#include <filesystem>

namespace harkwell {

// The running executable (/proc/self/exe): the launcher, also inside the
// program's shared modules.
std::filesystem::path ExecutablePath();
// Folder of the running executable.
std::filesystem::path ExecutableDirectory();

}  // namespace harkwell
