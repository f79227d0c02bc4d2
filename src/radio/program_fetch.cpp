// The fetch the radio gives its clients in the running program.
#include "radio/program_fetch.h"

#include "net/http_client.h"
#include "support/log.h"

namespace harkwell {

Fetcher ProgramFetcher() {
  return [](const FetchRequest& request, const CancelFlag& cancel) {
    net::HttpRequest http;
    http.url = request.url;
    http.headers = request.headers;
    http.maxBodyBytes = request.maxBodyBytes;
    http.connectTimeoutSeconds = 10;
    http.totalTimeoutSeconds = 30;
    // The request holds the caller's flag by pointer, so the flag must outlive the fetch.
    http.cancel = &cancel;
    net::HttpResponse response = net::Fetch(http);
    // Cancelled requests are not logged; every other incomplete request logs its failure name and
    // detail.
    if (!response.Complete() && response.failure != net::FailureKind::Cancelled) {
      LogLine("radio", std::string(net::FailureName(response.failure)) + ": " + response.detail);
    }
    // A complete reply with an error status still passes on its status and body; Succeeded() is
    // what rejects it.
    return FetchResponse{response.Complete(), static_cast<int>(response.status), std::move(response.body)};
  };
}

}  // namespace harkwell
