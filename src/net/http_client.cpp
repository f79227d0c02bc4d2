// The HTTP client over libcurl: the only file of the program that includes a
// curl header; it is a shared module of its own, loaded on the first request. One easy
// handle per call, driven by a multi handle whose wait wakes every tenth of a
// second to look at the caller's cancel flag. curl reads the system proxy
// variables (http_proxy, https_proxy, no_proxy) itself; nothing here overrides them.
#include "net/http_backend.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>


namespace harkwell::net {
namespace {

// Only the first 64 KiB of a non-2xx body during a download is kept, so a large error page cannot
// grow memory without bound; bodyBytes still counts all of it.
constexpr std::size_t kErrorPageBytes = 64 * 1024;
// curl bounds each header line; this bounds a server that sends them forever.
constexpr std::size_t kHeaderBytes = 256 * 1024;
// The multi wait returns after at most this many milliseconds, which bounds how long a set cancel
// flag goes unseen while the connection is idle.
constexpr int kWaitMs = 100;
// Progress reports are spaced at least this far apart; the last values are sent once more at the
// end by ReportLastProgress.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// call_once runs curl_global_init exactly once, even when several worker threads start their first
// request together; the others wait until it has finished.
void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr free the easy handle, the multi handle and the header list on
// every return path of Run and Perform.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Only these two statuses make PermanentUrl keep following the chain; 302, 303 and 307 stop it.
bool IsPermanentRedirect(long status) { return status == 301 || status == 308; }
bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

// One response of the chain: the URL asked and the status it answered.
struct Hop {
  std::string url;
  long status = 0;
};

// The state one call's callbacks share.
class Transfer {
 public:
  // The request, response and path are borrowed, and Run keeps all three alive for the whole
  // transfer. A null path means Fetch, with the body kept in memory; a non-null path means
  // Download.
  Transfer(const HttpRequest& request, HttpResponse& response, const std::string* path)
      : request_(request), response_(response), path_(path) {}
  // Closes the file if FinishFile never ran, so the descriptor is not left open.
  ~Transfer() {
    if (file_ >= 0) close(file_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Must be called before the transfer starts, because StartResponse reads the effective URL
  // through this handle.
  void Attach(CURL* easy) { easy_ = easy; }
  // Read by the body and progress callbacks and by Perform's loop, so a cancel takes effect both
  // while data flows and while the connection is idle.
  bool CancelRequested() const { return request_.cancel != nullptr && request_.cancel->load(); }

  std::size_t OnHeader(const char* data, std::size_t bytes);
  std::size_t OnBody(const char* data, std::size_t bytes);
  bool OnProgress(curl_off_t total, curl_off_t received);
  void ReportLastProgress();
  // Closes the download's file, creating it empty after a successful
  // transfer that carried no body.
  void FinishFile(bool transferSucceeded);
  std::string PermanentUrl() const;
  bool RevisitedUrl() const;

  // Set when the header or body cap is crossed. The callback then returns 0 and curl fails with a
  // write error, and Conclude reports TooLarge instead of that error.
  bool tooLarge = false;
  // Set together with fileError on a failed open, write, truncate or close; Conclude checks it
  // before any other cause.
  bool fileFailed = false;
  std::string fileError;

 private:
  void StartResponse(long status);
  bool WriteToFile(const char* data, std::size_t bytes);
  bool OpenFile();

  const HttpRequest& request_;
  HttpResponse& response_;
  const std::string* path_;
  CURL* easy_ = nullptr;
  int file_ = -1;
  // A running total of header bytes across every response of the chain. It is never reset and is
  // compared with kHeaderBytes.
  std::size_t headerBytes_ = 0;
  // One entry per status line of 200 or above, in arrival order; interim 1xx lines add none.
  std::vector<Hop> hops_;
  // reportedBytes_ and reportedAt_ hold what the caller last saw. lastReceived_ and lastTotal_
  // hold curl's newest counts, which are sent at the end if they differ.
  std::uint64_t reportedBytes_ = 0;
  std::uint64_t lastReceived_ = 0;
  std::uint64_t lastTotal_ = 0;
  std::chrono::steady_clock::time_point reportedAt_{};
};

long StatusOfLine(std::string_view line) {
  if (line.rfind("HTTP/", 0) != 0) return -1;
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return -1;
  long status = 0;
  for (std::size_t at = space + 1; at < line.size() && at < space + 4; ++at) {
    if (line[at] < '0' || line[at] > '9') return -1;
    status = status * 10 + (line[at] - '0');
  }
  return status;
}

// Strips spaces and tabs at the front, and CR and LF as well at the back, because curl hands over
// each header line with its line ending.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// curl calls this once per header line of every response in the chain, redirects included.
// Returning fewer bytes than were given makes curl abort the transfer.
std::size_t Transfer::OnHeader(const char* data, std::size_t bytes) {
  headerBytes_ += bytes;
  if (headerBytes_ > kHeaderBytes) {
    tooLarge = true;
    return 0;
  }
  std::string_view line = Trim(std::string_view(data, bytes));
  // A status line starts a new response, and its header lines that follow land in a list
  // StartResponse has just cleared.
  if (long status = StatusOfLine(line); status >= 0) {
    if (status >= 200) StartResponse(status);  // 1xx answers are interim
    return bytes;
  }
  // Lines without a colon, including the blank line that ends the headers, are dropped, and so are
  // lines that start with a colon. "Content-Type: text/html" becomes ("Content-Type",
  // "text/html").
  if (std::size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    response_.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  }
  return bytes;
}

// Resets what the previous response of the chain left behind, so the response ends up describing
// only the last one. The URL is read from curl at this moment: the address that answered with this
// status.
void Transfer::StartResponse(long status) {
  char* url = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
  hops_.push_back({url != nullptr ? url : "", status});
  response_.status = status;
  response_.headers.clear();
  // A followed redirect's body is skipped by curl; whatever came before the
  // final answer is not part of it.
  response_.body.clear();
  response_.bodyBytes = 0;
  // If a file was already opened for an earlier response's body, it is emptied and rewound so that
  // only the final answer's body remains in it.
  if (file_ >= 0 && (ftruncate(file_, 0) != 0 || lseek(file_, 0, SEEK_SET) != 0)) {
    fileFailed = true;
    fileError = std::strerror(errno);
  }
}

// Called for each decoded chunk of the body. Returning 0 aborts with a write error, which Conclude
// then names through the cancel flag, tooLarge or fileFailed.
std::size_t Transfer::OnBody(const char* data, std::size_t bytes) {
  if (CancelRequested()) return 0;
  // A download writes to the file only while the current response is 2xx; any other body is kept
  // in memory as an error page.
  const bool toFile = path_ != nullptr && IsSuccessStatus(response_.status);
  if (path_ != nullptr && !toFile) {
    // An error page during a download: keep its start for the caller's log.
    std::size_t room = kErrorPageBytes - std::min(kErrorPageBytes, response_.body.size());
    response_.body.append(data, std::min(room, bytes));
    response_.bodyBytes += bytes;
    return bytes;
  }
  // The cap counts decoded bytes. With the default 50 MiB cap, 49 MiB already received and a 2 MiB
  // chunk arriving, the sum exceeds the cap and the transfer stops before that chunk is stored.
  if (request_.maxBodyBytes != 0 && response_.bodyBytes + bytes > request_.maxBodyBytes) {
    tooLarge = true;
    return 0;
  }
  if (toFile) {
    if (!WriteToFile(data, bytes)) return 0;
  } else {
    response_.body.append(data, bytes);
  }
  response_.bodyBytes += bytes;
  return bytes;
}

// O_TRUNC replaces any existing file and O_CLOEXEC keeps the descriptor out of child processes. On
// failure the errno text is kept for Conclude.
bool Transfer::OpenFile() {
  file_ = open(path_->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file_ >= 0) return true;
  fileFailed = true;
  fileError = std::strerror(errno);
  return false;
}

// The first 2xx body chunk opens the file, so a download answered with an error status never
// creates or truncates it. write may take fewer bytes than asked, so the loop advances until the
// whole chunk is written, retrying on EINTR.
bool Transfer::WriteToFile(const char* data, std::size_t bytes) {
  if (file_ < 0 && !OpenFile()) return false;
  while (bytes > 0) {
    ssize_t written = write(file_, data, bytes);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      fileFailed = true;
      fileError = std::strerror(errno);
      return false;
    }
    data += written;
    bytes -= static_cast<std::size_t>(written);
  }
  return true;
}

// Run calls this after Perform. A successful 2xx transfer with no body never opened the file, so
// it is opened here to leave an empty file. A close error is recorded only when no file error came
// before, so the earlier message survives.
void Transfer::FinishFile(bool transferSucceeded) {
  if (path_ == nullptr) return;
  if (file_ < 0 && transferSucceeded && IsSuccessStatus(response_.status) && !OpenFile()) return;
  if (file_ < 0) return;
  // file_ becomes -1 before the close, so the destructor cannot close the same descriptor again.
  const int file = std::exchange(file_, -1);
  if (close(file) != 0 && !fileFailed) {
    fileFailed = true;
    fileError = std::strerror(errno);
  }
}

// Returning false makes the callback return 1, which curl turns into CURLE_ABORTED_BY_CALLBACK.
// Progress is reported only for 2xx responses, and negative counts from curl are clamped to 0.
bool Transfer::OnProgress(curl_off_t total, curl_off_t received) {
  if (CancelRequested()) return false;
  if (!request_.progress || !IsSuccessStatus(response_.status)) return true;
  lastReceived_ = static_cast<std::uint64_t>(std::max<curl_off_t>(received, 0));
  lastTotal_ = static_cast<std::uint64_t>(std::max<curl_off_t>(total, 0));
  const auto now = std::chrono::steady_clock::now();
  // A report needs new bytes and at least 100 ms since the last report. A change 50 ms after a
  // report is only stored, and it goes out with a later call or at the end.
  if (lastReceived_ != reportedBytes_ && now - reportedAt_ >= kProgressInterval) {
    reportedBytes_ = lastReceived_;
    reportedAt_ = now;
    request_.progress(lastReceived_, lastTotal_);
  }
  return true;
}

// Run calls this only for a transfer with no failure. It sends curl's newest counts when
// throttling held them back.
void Transfer::ReportLastProgress() {
  if (request_.progress && lastReceived_ != reportedBytes_) request_.progress(lastReceived_, lastTotal_);
}

// Example: hops A 301, B 308, C 302, D 200. Hop 0 sets the location to B, hop 1 sets it to C, and
// hop 2 stops the loop, giving C. A chain whose first hop is not 301 or 308 gives an empty string,
// and so does a lone 301 that was not followed.
std::string Transfer::PermanentUrl() const {
  std::string location;
  for (std::size_t hop = 0; hop + 1 < hops_.size() && IsPermanentRedirect(hops_[hop].status); ++hop) {
    location = hops_[hop + 1].url;
  }
  return location;
}

// True when any URL appears twice among the hops; Conclude uses this to tell a redirect loop from
// a merely long chain. Each hop is compared with every earlier one.
bool Transfer::RevisitedUrl() const {
  for (std::size_t hop = 0; hop < hops_.size(); ++hop) {
    for (std::size_t earlier = 0; earlier < hop; ++earlier) {
      if (hops_[earlier].url == hops_[hop].url) return true;
    }
  }
  return false;
}

// These trampolines receive back the Transfer pointer that Configure set with the matching data
// option; size times count is the chunk length.
std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* transfer) {
  return static_cast<Transfer*>(transfer)->OnHeader(data, size * count);
}

std::size_t BodyCallback(char* data, std::size_t size, std::size_t count, void* transfer) {
  return static_cast<Transfer*>(transfer)->OnBody(data, size * count);
}

// The two upload counts are not used.
int ProgressCallbackOf(void* transfer, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(transfer)->OnProgress(total, received) ? 0 : 1;
}

// Maps curl codes onto the caller's failure kinds, and any code not listed becomes Other. Conclude
// handles several codes itself before falling back to this mapping.
FailureKind KindOfCurlError(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return FailureKind::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return FailureKind::BadScheme;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return FailureKind::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::Timeout;
    case CURLE_FILESIZE_EXCEEDED:
      return FailureKind::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
      return FailureKind::Cancelled;
    case CURLE_TOO_MANY_REDIRECTS:
      return FailureKind::TooManyRedirects;
    case CURLE_PARTIAL_FILE:
      return FailureKind::Incomplete;
    default:
      return FailureKind::Other;
  }
}

void Fail(HttpResponse& response, FailureKind kind, std::string detail) {
  response.failure = kind;
  response.detail = std::move(detail);
}

// Drives the transfer to its end, or to the caller's cancel flag.
CURLcode Perform(CURL* easy, const Transfer& transfer) {
  // A multi handle gives control back at least every kWaitMs to check the cancel flag, even when
  // no data arrives. A setup failure is reported as CURLE_FAILED_INIT, which becomes Other.
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  // curl_multi_perform advances the transfer and sets running to 0 once it ends; the poll is then
  // skipped so the loop exits without waiting.
  for (int running = 1; running != 0;) {
    if (transfer.CancelRequested()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running != 0) curl_multi_poll(multi.get(), nullptr, 0, kWaitMs, nullptr);
  }
  // The transfer's own result comes from its DONE message. A result already set by a cancel or a
  // multi failure is not overwritten.
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && result == CURLE_OK) result = message->data.result;
  }
  // The easy handle is detached before the multi handle is destroyed on return, so Run can still
  // query it afterwards.
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

// curl reads every pointer passed here during Perform: the request strings, the header list, the
// error buffer and the transfer. Run keeps each of them alive until after that call.
void Configure(CURL* easy, const HttpRequest& request, Transfer& transfer, curl_slist* headers, char* errorText) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Both the first URL and every redirect target are limited to http and https. A redirect to
  // anything else fails with CURLE_UNSUPPORTED_PROTOCOL, which Conclude reports as BadScheme.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for time-outs, which is required when several threads run
  // transfers at once.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // curl writes its message into errorText, which must hold CURL_ERROR_SIZE bytes.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // An empty string offers every encoding curl supports and makes curl decode the body, so the
  // callbacks and maxBodyBytes see decoded bytes.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  // A proxy's own "200 Connection established" is not a hop of the chain.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // With maxRedirects at 0 or below nothing is followed, and a 3xx comes back as the response.
  if (request.maxRedirects > 0) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  }
  // Negative settings are clamped to 0; for the whole-request time-out, 0 means no limit.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, std::max(0L, request.connectTimeoutSeconds));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, std::max(0L, request.totalTimeoutSeconds));
  // Fewer than 1 byte per second over stallSeconds ends the transfer with
  // CURLE_OPERATION_TIMEDOUT, which is reported as Timeout.
  if (request.stallSeconds > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
  }
  // Lets curl refuse a body whose announced size already exceeds the cap, before any of it
  // arrives, with CURLE_FILESIZE_EXCEEDED reported as TooLarge. OnBody still counts bodies that
  // announce no size.
  if (request.maxBodyBytes != 0) {
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  }
  if (!request.userName.empty() || !request.password.empty()) {
    // Without CURLOPT_UNRESTRICTED_AUTH curl drops them when a redirect leaves the host.
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.userName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, BodyCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ProgressCallbackOf);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  // curl's progress callback is off unless NOPROGRESS is 0; switching it on lets OnProgress see a
  // cancel in the middle of a transfer.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

// The order matters. A failed file write, a crossed cap or a cancel all make a callback return 0,
// which curl reports as a write error or an abort, so the flags are checked before the code to
// name the real cause. CURLE_OK with no flag set leaves failure as None.
void Conclude(CURLcode code, const char* errorText, const Transfer& transfer, HttpResponse& response) {
  if (transfer.fileFailed) {
    Fail(response, FailureKind::FileWrite, "cannot write the file: " + transfer.fileError);
  } else if (transfer.tooLarge) {
    Fail(response, FailureKind::TooLarge, "response larger than allowed");
  } else if (code == CURLE_ABORTED_BY_CALLBACK || (code == CURLE_WRITE_ERROR && transfer.CancelRequested())) {
    Fail(response, FailureKind::Cancelled, "cancelled");
  } else if (code == CURLE_TOO_MANY_REDIRECTS && transfer.RevisitedUrl()) {
    Fail(response, FailureKind::TooManyRedirects, "redirect loop");
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    Fail(response, FailureKind::BadScheme, "redirect to an address that is not http or https refused");
  } else if (code != CURLE_OK) {
    // curl's specific message is preferred, and the generic text for the code is used when the
    // buffer stayed empty.
    Fail(response, KindOfCurlError(code), errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
  }
}

// Both entry points share this function: path is null for Fetch and names the target file for
// Download.
HttpResponse Run(const HttpRequest& request, const std::string* path) {
  // The entry points have checked the request's own faults.
  HttpResponse response;
  InitialiseCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  // If an append fails, the list keeps the lines before it and the remaining lines are not sent.
  // The headers pointer owns the list, so it is freed even when no easy handle could be made.
  curl_slist* list = nullptr;
  for (const std::string& line : request.headers) {
    curl_slist* longer = curl_slist_append(list, line.c_str());
    if (longer == nullptr) break;
    list = longer;
  }
  std::unique_ptr<curl_slist, ListDeleter> headers(list);
  if (!easy) {
    Fail(response, FailureKind::Other, "cannot start a transfer");
    return response;
  }
  // Declared after response and the handles, so it is destroyed before them.
  Transfer transfer(request, response, path);
  transfer.Attach(easy.get());
  char errorText[CURL_ERROR_SIZE] = {};
  Configure(easy.get(), request, transfer, headers.get(), errorText);
  const CURLcode code = Perform(easy.get(), transfer);
  // FinishFile must run before Conclude, so that a failed close is reported as a file failure.
  transfer.FinishFile(code == CURLE_OK);
  Conclude(code, errorText, transfer, response);
  if (response.Complete()) transfer.ReportLastProgress();

  // These values are read whether or not the transfer failed, so a failed response still shows how
  // far it got.
  char* finalUrl = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &finalUrl) == CURLE_OK && finalUrl != nullptr) {
    response.finalUrl = finalUrl;
  }
  long redirects = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_COUNT, &redirects);
  response.redirectCount = static_cast<int>(redirects);
  // curl reports -1 when the final response announced no length.
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
    response.contentLength = length;
  }
  char* contentType = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr) {
    response.contentType = contentType;
  }
  response.permanentUrl = transfer.PermanentUrl();
  return response;
}

}  // namespace

}  // namespace harkwell::net

// The backend's entry point: the program finds it in the shared module, or
// linked in (tests).
extern "C" const harkwell::net::HttpBackend* harkwell_http_backend() {
  // A function-local static built on the first call. fetch passes no path, and download passes the
  // address of the caller's path, which lives through the call.
  static const harkwell::net::HttpBackend backend{
      [](const harkwell::net::HttpRequest& request) { return harkwell::net::Run(request, nullptr); },
      [](const harkwell::net::HttpRequest& request, const std::string& path) {
        return harkwell::net::Run(request, &path);
      }};
  return &backend;
}
