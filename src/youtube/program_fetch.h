// The Data API's GET through the program's one HTTP client (src/net/).
// Worker threads only.
#pragma once

#include <atomic>
#include <string>

#include "youtube/api_search.h"

namespace harkwell {

// JSON asked for, 30 s at most, a 4 MiB body cap; cancellable. Nothing
// received (not even an error status) when the transfer fails.
FetchedAnswer FetchWithProgramClient(const std::string& url, const std::atomic<bool>* cancel);

}  // namespace harkwell
