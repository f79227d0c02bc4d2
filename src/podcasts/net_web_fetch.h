// The program's HTTP client (src/net/) behind the podcast code's WebFetch
// seam: what the program and the loopback tests use.
#pragma once

#include "podcasts/web_fetch.h"

namespace harkwell {

// Fetches into memory, or downloads into WebRequest::saveTo. Redirects (up to
// 5, http and https only), a 10-second connection time-out, gzip, and Basic
// credentials kept to the first host are the client's; downloads have no
// overall time-out but fail after 60 seconds without data.
WebFetch NetWebFetch();

}  // namespace harkwell
