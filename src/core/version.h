// The program's identity, as the build set it: the release version and the
// source revision it was built from.
#pragma once

namespace harkwell {

// "0.1.0": the version of the CMake project.
const char* Version();
// The first seven hexadecimal digits of the commit built, or "unknown" when
// the tree was not a git checkout.
const char* Commit();

}  // namespace harkwell
