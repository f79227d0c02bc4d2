// Where the running program lives: the counterpart of the module file name.
#pragma once

#include <filesystem>

namespace harkwell {

// Folder of the running executable (/proc/self/exe).
std::filesystem::path ExecutableDirectory();

}  // namespace harkwell
