// A download that counts only once its SHA-256 matches the published list.
#include "update/verified_download.h"

#include <system_error>

#include "update/checksum_list.h"
#include "update/sha256.h"

namespace harkwell {
namespace {

// The checksum list's body may be at most 1 MiB.
constexpr std::uint64_t kChecksumListCap = 1024 * 1024;

VerifiedDownloadResult Failed(std::string detail) { return {DownloadOutcome::kFailed, std::move(detail)}; }

// A null cancel flag means the download can never be cancelled.
bool Cancelled(const VerifiedDownloadRequest& request) {
  return request.cancel != nullptr && request.cancel->load(std::memory_order_relaxed);
}

std::string Describe(const net::HttpResponse& response) {
  // If the exchange did not complete, the log names the failure kind and its detail; otherwise it
  // gives the status the server answered with.
  if (!response.Complete()) return std::string(net::FailureName(response.failure)) + " " + response.detail;
  return "HTTP status " + std::to_string(response.status);
}

}  // namespace

VerifiedDownloadResult DownloadVerified(const VerifiedDownloadRequest& request) {
  net::HttpRequest listRequest;
  listRequest.url = request.checksumListUrl;
  listRequest.userAgent = request.userAgent;
  listRequest.maxRedirects = request.maxRedirects;
  listRequest.maxBodyBytes = kChecksumListCap;
  listRequest.cancel = request.cancel;
  // The check comes before any network use, so a release without a list fails without downloading
  // anything.
  if (request.checksumListUrl.empty()) return Failed("the release publishes no checksum list");
  const net::HttpResponse list = net::Fetch(listRequest);
  // The cancel flag is read again even after a completed fetch, so a cancel that arrives during
  // the fetch reports kCancelled rather than a failure.
  if (list.failure == net::FailureKind::Cancelled || Cancelled(request)) return {DownloadOutcome::kCancelled, {}};
  if (!list.Succeeded()) return Failed("checksum list: " + Describe(list));
  // The expected hash is looked up by `fileName`, the name the list uses, not by the target's
  // path.
  const std::optional<std::string> expected = ListedSha256(list.body, request.fileName);
  if (!expected) return Failed("the checksum list has no line for " + request.fileName);

  net::HttpRequest fileRequest;
  fileRequest.url = request.fileUrl;
  fileRequest.userAgent = request.userAgent;
  fileRequest.maxRedirects = request.maxRedirects;
  fileRequest.totalTimeoutSeconds = 0;  // long downloads; the stall limit still applies
  fileRequest.maxBodyBytes = 0;
  fileRequest.cancel = request.cancel;
  fileRequest.progress = request.progress;
  const net::HttpResponse file = net::Download(fileRequest, request.target.string());
  VerifiedDownloadResult result;
  if (file.failure == net::FailureKind::Cancelled || Cancelled(request)) {
    result.outcome = DownloadOutcome::kCancelled;
  } else if (!file.Succeeded() || file.bodyBytes == 0) {
    result = Failed("download: " + Describe(file));
  } else if (const std::optional<std::string> actual = FileSha256(request.target); !actual) {
    result = Failed("the downloaded file cannot be read");
  } else if (*actual != *expected) {
    result = Failed("SHA-256 mismatch for " + request.fileName);
  } else {
    result.outcome = DownloadOutcome::kSucceeded;
  }
  // Every result other than success, a cancel included, deletes the target. A caller therefore
  // never finds a partial or unverified file there. A failed removal is ignored.
  if (result.outcome != DownloadOutcome::kSucceeded) {
    std::error_code ignored;
    std::filesystem::remove(request.target, ignored);
  }
  return result;
}

}  // namespace harkwell
