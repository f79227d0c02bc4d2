// The program's identity, as the build set it.
#include "core/version.h"

namespace harkwell {
const char* Version() { return HARKWELL_VERSION; }
const char* Commit() { return HARKWELL_COMMIT; }
}  // namespace harkwell
