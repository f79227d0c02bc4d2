// The podcast code's view of the program's HTTP client: one request, one
// answer, called on worker threads only. Tests and the program plug in the
// real client (src/net/) behind this type.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace harkwell {

inline constexpr std::uint64_t kFeedBodyLimitBytes = 50ull * 1024 * 1024;
inline constexpr std::uint64_t kSmallAnswerLimitBytes = 8ull * 1024 * 1024;  // search answers, chapter files
inline constexpr long kConnectTimeoutSeconds = 10;
inline constexpr long kRequestTimeoutSeconds = 60;

struct WebRequest {
  std::string url;
  // Basic authentication for this request and its redirects to the same
  // host only. Never logged.
  std::string userName;
  std::string password;
  // The body is refused (a failure) beyond this many bytes; 0: no limit.
  std::uint64_t maxBodyBytes = kFeedBodyLimitBytes;
  // The whole request, connection included; 0 = no limit (downloads, which
  // fail instead when nothing arrives for a while).
  long totalTimeoutSeconds = kRequestTimeoutSeconds;
  // Not empty: the body is written to this file instead of `body`.
  std::filesystem::path saveTo;
  // Set from another thread to abandon the transfer.
  const std::atomic<bool>* cancel = nullptr;
  // Downloads: bytes so far and the announced total (0 when unknown).
  std::function<void(std::uint64_t received, std::uint64_t total)> progress;
};

struct WebResponse {
  int status = 0;     // the final HTTP status; 0 when no answer came
  int errorCode = 0;  // the client's error; 0 when the transfer ended normally
  std::string errorText;
  std::string body;  // empty when saved to a file
  std::uint64_t bytesReceived = 0;
  std::string contentType;
  std::string finalUrl;       // after redirects
  std::string permanentUrl;   // where a permanent redirect (301, 308) pointed; empty when none
  bool complete = false;      // the whole announced body arrived
  bool cancelled = false;

  // A 2xx answer whose whole body arrived.
  bool Succeeded() const { return errorCode == 0 && !cancelled && complete && status >= 200 && status < 300; }
};

using WebFetch = std::function<WebResponse(const WebRequest&)>;

}  // namespace harkwell
