// Translates one WebRequest into the client's request and its answer back.
// The client's failure kinds become the report's error code and text; the
// credentials never appear in either.
#include "podcasts/net_web_fetch.h"

#include "net/http_client.h"

namespace harkwell {
namespace {

// Applied only when the request saves to a file: the client gives up when no data arrives for this
// long.
constexpr long kDownloadStallSeconds = 60;

// Copies what the client needs. The connect time-out is the fixed kConnectTimeoutSeconds; the
// total time-out, body limit, cancel flag and progress come from the caller.
net::HttpRequest ClientRequest(const WebRequest& request) {
  net::HttpRequest client;
  client.url = request.url;
  client.userName = request.userName;
  client.password = request.password;
  client.connectTimeoutSeconds = kConnectTimeoutSeconds;
  client.totalTimeoutSeconds = request.totalTimeoutSeconds;
  client.maxBodyBytes = request.maxBodyBytes;
  client.cancel = request.cancel;
  client.progress = request.progress;
  if (!request.saveTo.empty()) client.stallSeconds = kDownloadStallSeconds;
  return client;
}

WebResponse Answer(net::HttpResponse response) {
  WebResponse answer;
  answer.status = static_cast<int>(response.status);
  // The error code is the failure kind's numeric value. The text is its name, plus ": " and the
  // client's detail when there is one. With no failure, both keep their defaults.
  if (response.failure != net::FailureKind::None) {
    answer.errorCode = static_cast<int>(response.failure);
    answer.errorText = std::string(net::FailureName(response.failure));
    if (!response.detail.empty()) answer.errorText += ": " + response.detail;
  }
  answer.cancelled = response.failure == net::FailureKind::Cancelled;
  answer.complete = response.Complete();
  answer.body = std::move(response.body);
  answer.bytesReceived = response.bodyBytes;
  answer.contentType = std::move(response.contentType);
  answer.finalUrl = std::move(response.finalUrl);
  answer.permanentUrl = std::move(response.permanentUrl);
  return answer;
}

}  // namespace

WebFetch NetWebFetch() {
  // The lambda captures nothing, so each call is independent. An empty saveTo fetches into memory;
  // otherwise the body is written to that path.
  return [](const WebRequest& request) {
    const net::HttpRequest client = ClientRequest(request);
    if (request.saveTo.empty()) return Answer(net::Fetch(client));
    return Answer(net::Download(client, request.saveTo.string()));
  };
}

}  // namespace harkwell
