// One request per feed or chapters file through the program's HTTP client;
// the body is decoded and read here, on the worker thread that asked.
#include "net/url.h"
#include "podcasts/feed_fetch.h"

#include "podcasts/feed_encoding.h"
#include "podcasts/feed_reader.h"
#include "podcasts/json_chapters.h"
#include "podcasts/url_text.h"

namespace harkwell {
namespace {

// The charset parameter of a Content-Type value, if any.
std::string CharsetOf(std::string_view contentType) {
  std::string lower(contentType);
  // Lower-casing makes both the parameter name and its value case-insensitive.
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string value = lower.substr(at + 8);
  value = value.substr(0, value.find(';'));
  // A quoted value loses its quotes. Example: `Text/XML; Charset="ISO-8859-1"` gives iso-8859-1.
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
  return value;
}

}  // namespace

FeedFetchResult FetchFeed(const WebFetch& fetch, std::string_view url, const FeedFetchOptions& options) {
  FeedFetchResult result;
  // Any other scheme is refused before a request is made, with the report's error text set.
  if (!net::IsHttpUrl(url)) {
    result.report.errorText = std::string(kUnsupportedSchemeText);
    return result;
  }
  WebRequest request;
  request.url = std::string(url);
  request.userName = options.userName;
  request.password = options.password;
  request.maxBodyBytes = options.maxBodyBytes;
  request.totalTimeoutSeconds = options.totalTimeoutSeconds;
  request.cancel = options.cancel;
  WebResponse response = fetch(request);
  FetchReport& report = result.report;
  report.httpStatus = response.status;
  report.networkError = response.errorCode;
  report.errorText = response.errorText;
  report.bytesReceived = response.bytesReceived;
  // The preview is taken while the body is still here, before it is moved into the decoder below.
  report.preview = ReportPreview(response.body);
  // The status is not checked, so an error page's body is still read; it normally yields no
  // episodes.
  if (response.errorCode != 0 || response.cancelled || response.body.empty()) return result;

  // Relative links resolve against the address the redirects ended at.
  const std::string baseUrl = response.finalUrl.empty() ? std::string(url) : response.finalUrl;
  result.feed = ReadFeed(DecodeDocumentBytes(std::move(response.body), CharsetOf(response.contentType)), baseUrl);
  report.itemTags = result.feed.itemTags;
  report.episodes = static_cast<int>(result.feed.episodes.size());
  result.ok = !result.feed.episodes.empty();
  if (result.ok) {
    // The publisher's own statement wins over what a server redirect says.
    std::string moved = !result.feed.newFeedUrl.empty() ? result.feed.newFeedUrl : response.permanentUrl;
    // A move is kept only when it differs from the asked URL and is http(s), and only after a read
    // that found episodes.
    if (moved != url && net::IsHttpUrl(moved)) result.movedTo = std::move(moved);
  }
  return result;
}

std::vector<ChapterMark> FetchChapters(const WebFetch& fetch, std::string_view url, const std::atomic<bool>* cancel) {
  if (!net::IsHttpUrl(url)) return {};
  WebRequest request;
  request.url = std::string(url);
  // A chapters file is small, so a smaller body cap than a feed's applies.
  request.maxBodyBytes = kSmallAnswerLimitBytes;
  request.cancel = cancel;
  const WebResponse response = fetch(request);
  // A failed request or a non-success status gives no chapters.
  if (!response.Succeeded()) return {};
  return ParseJsonChapters(response.body);
}

}  // namespace harkwell
