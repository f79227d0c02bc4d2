// The one network operation the directory clients need: fetch a URL's body.
// The clients take it as a function so the program gives them its HTTP client
// and tests can give them anything that reaches a loopback server.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harkwell {

// Largest answers taken: a directory's answer, and a station playlist (a few
// lines; a "playlist" URL that streams audio instead fails fast and is then
// handed to the player as the stream it is).
inline constexpr std::uint64_t kMaxAnswerBytes = 16ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxPlaylistBytes = 256ull * 1024;

struct FetchRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines beyond the client's own
  std::uint64_t maxBodyBytes = kMaxAnswerBytes;
};

struct FetchResponse {
  bool transferred = false;  // an answer arrived completely
  int status = 0;            // its HTTP status
  std::string body;

  // A complete answer with a 2xx status: an error page is not an answer.
  bool Succeeded() const { return transferred && status >= 200 && status < 300; }
};

// Set from any thread to abandon the requests that watch it.
using CancelFlag = std::atomic<bool>;

// Blocking, called on worker threads only; returns soon after `cancel` is set.
using Fetcher = std::function<FetchResponse(const FetchRequest& request, const CancelFlag& cancel)>;

// Everything a lookup needs to go out: the fetch and the flag it watches.
struct FetchContext {
  const Fetcher& fetch;
  const CancelFlag& cancel;

  FetchResponse Get(std::string url, std::vector<std::string> headers = {}) const {
    return Fetch({std::move(url), std::move(headers), kMaxAnswerBytes});
  }
  FetchResponse GetPlaylist(std::string url) const { return Fetch({std::move(url), {}, kMaxPlaylistBytes}); }
  FetchResponse Fetch(FetchRequest request) const {
    if (cancel.load()) return {};
    return fetch(request, cancel);
  }
};

inline constexpr const char* kAcceptJsonHeader = "Accept: application/json";

}  // namespace harkwell
