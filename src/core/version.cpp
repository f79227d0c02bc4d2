// The program's version, as the build set it.
#include "core/version.h"

namespace harkwell {
const char* Version() { return HARKWELL_VERSION; }
}  // namespace harkwell
