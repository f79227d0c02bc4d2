// A download that counts only once its SHA-256 matches the release's
// published checksum list: the list is fetched first, the file is streamed to
// its target, hashed, and removed again on any failure, mismatch or cancel.
// Worker threads only.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "net/http_client.h"

namespace harkwell {

struct VerifiedDownloadRequest {
  std::string fileUrl;
  std::string checksumListUrl;
  std::string fileName;  // the name the checksum list gives the file
  std::filesystem::path target;
  int maxRedirects = 5;
  std::string userAgent;
  const std::atomic<bool>* cancel = nullptr;
  net::ProgressCallback progress;
};

enum class DownloadOutcome { kSucceeded, kFailed, kCancelled };

struct VerifiedDownloadResult {
  DownloadOutcome outcome = DownloadOutcome::kFailed;
  std::string detail;  // why it failed, in English, for the log
};

VerifiedDownloadResult DownloadVerified(const VerifiedDownloadRequest& request);

}  // namespace harkwell
