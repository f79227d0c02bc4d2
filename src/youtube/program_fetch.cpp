// The Data API's GET over net::Fetch.
#include "youtube/program_fetch.h"

#include "net/http_client.h"
#include "support/log.h"

namespace harkwell {

FetchedAnswer FetchWithProgramClient(const std::string& url, const std::atomic<bool>* cancel) {
  net::HttpRequest request;
  request.url = url;
  request.headers = {"Accept: application/json"};
  request.totalTimeoutSeconds = 30;
  // A search answer is a few kilobytes; the cap keeps a broken server from
  // filling the memory.
  request.maxBodyBytes = 4u * 1024 * 1024;
  request.cancel = cancel;
  net::HttpResponse response = net::Fetch(request);
  if (!response.Complete()) {
    // Only the kind of failure: the address holds the key.
    LogFormat("YouTube", "API request failed: %s", std::string(net::FailureName(response.failure)).c_str());
    return {};
  }
  return {true, response.status, std::move(response.body)};
}

}  // namespace harkwell
