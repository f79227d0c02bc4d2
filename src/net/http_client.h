// The program's one HTTP client: a blocking GET that keeps the body in memory
// or streams it to a file. Worker threads only: a call can take as long as its
// time-outs allow, so it must never run on the UI thread. Any number of worker
// threads may call it at once. The libcurl code lives in http_client.cpp alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harkwell::net {

// Why a transfer failed. An HTTP error status (404, 503) is not a failure:
// the response carries it with its body and the caller decides.
enum class FailureKind {
  None,
  BadScheme,         // not http/https, or a redirect to another scheme
  Connect,           // host not found, connection refused or reset, TLS handshake
  Timeout,           // connect, whole-request or stalled-transfer time-out
  TooLarge,          // the body (announced or counted) exceeds the cap
  Cancelled,         // the caller's cancel flag was set
  TooManyRedirects,  // more hops than allowed, or a redirect loop
  Incomplete,        // the connection ended before the announced body did
  FileWrite,         // the download's target file could not be created or written
  Other,             // malformed URL, bad request header, protocol error...
};

// Called with the bytes received so far and the announced total (0 when
// unknown), on the calling worker thread, at most about ten times a second
// plus once at the end.
using ProgressCallback = std::function<void(std::uint64_t receivedBytes, std::uint64_t totalBytes)>;

struct HttpRequest {
  std::string url;
  // Whole lines such as "Accept: application/json"; a line holding CR or LF
  // is refused.
  std::vector<std::string> headers;
  std::string userAgent = "Harkwell/1.0";
  // Basic credentials, sent when either is non-empty, to the first host only
  // (never to another host after a redirect).
  std::string userName;
  std::string password;
  // Redirects followed (http and https only). 0 follows none: a 3xx comes
  // back as the response with its Location header.
  int maxRedirects = 5;
  long connectTimeoutSeconds = 10;
  // The whole request; 0 = no limit (long downloads, cancellable still).
  long totalTimeoutSeconds = 30;
  // A transfer that receives nothing for this long fails; 0 = never.
  long stallSeconds = 30;
  // Largest body accepted (after decoding); 0 = no cap (file downloads).
  std::uint64_t maxBodyBytes = 50ull * 1024 * 1024;
  // Set from any thread to stop the transfer within about a tenth of a second.
  const std::atomic<bool>* cancel = nullptr;
  ProgressCallback progress;
};

struct HttpResponse {
  FailureKind failure = FailureKind::None;
  // A short English technical text for the log (empty on success). It never
  // holds the credentials.
  std::string detail;
  long status = 0;  // of the last response received; 0 when none came
  std::string contentType;
  // As announced by the final response (the encoded size when compressed);
  // -1 when not announced.
  std::int64_t contentLength = -1;
  // The final response's header lines, names as sent.
  std::vector<std::pair<std::string, std::string>> headers;
  // The body (Fetch), or for a download whose status was not 2xx the start of
  // the error page (at most 64 KiB), never written to the file.
  std::string body;
  // Decoded body bytes received from the final response (kept or written).
  std::uint64_t bodyBytes = 0;
  std::string finalUrl;  // after redirects
  int redirectCount = 0;
  // Where the resource has moved for good: the URL reached when the chain
  // began with permanent redirects (301, 308), following them only up to the
  // first temporary one. Empty when the first hop was not permanent.
  std::string permanentUrl;

  // The transfer finished: every byte of the body arrived.
  bool Complete() const { return failure == FailureKind::None; }
  // Complete with a 2xx status.
  bool Succeeded() const { return Complete() && status >= 200 && status < 300; }
  // The first header of that name (case-insensitive), or empty.
  std::string Header(std::string_view name) const;
};

// GETs the URL with the body in `HttpResponse::body`.
HttpResponse Fetch(const HttpRequest& request);

// GETs the URL and streams a 2xx body into `path`, created (replacing any
// file there) when the first body byte arrives, or empty at the end of a
// successful empty transfer. On failure the file holds what arrived (or does
// not exist): the caller decides whether to keep or remove it.
HttpResponse Download(const HttpRequest& request, const std::string& path);

// Short English name of a failure kind for the log ("timed out").
std::string_view FailureName(FailureKind kind);

}  // namespace harkwell::net
