// The directory clients' fetch over the program's HTTP client: "Harkwell/1.0",
// the system's proxy variables, redirects on http and https only, 10 s to
// connect and 30 s for the whole request, and the caller's cancel flag.
#pragma once

#include "radio/directory_fetch.h"

namespace harkwell {

Fetcher ProgramFetcher();

}  // namespace harkwell
