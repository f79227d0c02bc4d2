// The program's version, as the build set it.
#pragma once

namespace harkwell {
const char* Version();
}
