// Keeping the program's own copy of yt-dlp current.
#include "update/ytdlp_update.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "net/http_client.h"
#include "net/url.h"
#include "update/release_check.h"
#include "update/release_list.h"
#include "update/verified_download.h"

namespace harkwell {
namespace {

constexpr const char* kYtdlpRepository = "yt-dlp/yt-dlp";
constexpr const char* kYtdlpChecksumList = "SHA2-256SUMS";
// github.com answers a release file with one redirect to its storage host.
constexpr int kYtdlpRedirects = 3;

// Tags go into a download path and the settings file: letters, digits and
// ".-_" only (yt-dlp's are dates such as "2025.01.15").
bool IsUsableTag(std::string_view tag) {
  // The limit of 63 characters matches what the settings file keeps for YtdlpVersion. A tag with
  // "/" or a space is refused, so it cannot add segments to the download path.
  return !tag.empty() && tag.size() <= kYtdlpVersionCharacters &&
         std::all_of(tag.begin(), tag.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
         });
}

// Every early return reports `replaced` as false; `tag` is empty until a usable tag has been read.
YtdlpUpdateResult Stopped(std::string tag, std::string detail) { return {false, std::move(tag), std::move(detail)}; }

}  // namespace

// Any other machine name, "armv7l" for example, gets the zipapp.
std::string YtdlpReleaseFile(std::string_view machine) {
  if (machine == "x86_64") return "yt-dlp_linux";
  if (machine == "aarch64") return "yt-dlp_linux_aarch64";
  return "yt-dlp";
}

YtdlpUpdateResult UpdateOwnYtdlp(const YtdlpUpdateRequest& request) {
  // These checks come before any network request.
  if (!net::IsHttpUrl(request.apiBase) || !net::IsHttpUrl(request.webBase) || request.ownCopy.empty()) {
    return Stopped({}, "no usable service address or data folder");
  }
  net::HttpRequest latest;
  latest.url = net::JoinUrl(request.apiBase, std::string("/repos/") + kYtdlpRepository + "/releases/latest");
  latest.headers = ReleaseApiHeaders();
  latest.userAgent = request.userAgent;
  // The release description may be at most 4 MiB.
  latest.maxBodyBytes = 4ull * 1024 * 1024;
  latest.cancel = request.cancel;
  const net::HttpResponse answer = net::Fetch(latest);
  if (!answer.Succeeded()) {
    // A completed answer reports its status; an incomplete one reports its failure kind.
    return Stopped({}, answer.Complete() ? "latest release answered " + std::to_string(answer.status)
                                         : "latest release: " + std::string(net::FailureName(answer.failure)));
  }
  const std::optional<Release> release = ParseRelease(answer.body);
  // A body that cannot be parsed gives an empty tag, which the next line rejects.
  const std::string tag = release ? release->tagName : std::string();
  if (!IsUsableTag(tag)) return Stopped({}, "the latest release has no usable tag");

  std::error_code error;
  // Only a matching tag together with an existing regular file skips the download. A missing copy
  // is fetched again even when its tag matches. A failing file check counts as missing.
  if (tag == request.storedVersion && std::filesystem::is_regular_file(request.ownCopy, error)) {
    return Stopped(tag, "yt-dlp " + tag + " is current");
  }
  // A failure here is ignored; it shows up later as a failed download.
  std::filesystem::create_directories(request.ownCopy.parent_path(), error);

  // With tag "2025.01.15" this is "/yt-dlp/yt-dlp/releases/download/2025.01.15/", and the release
  // file and the checksum list are both appended to it.
  const std::string releasePath = std::string("/") + kYtdlpRepository + "/releases/download/" + tag + "/";
  std::filesystem::path fresh = request.ownCopy;
  // ".new" is kept in the same folder as the copy, so the rename below happens inside one file
  // system.
  fresh += ".new";
  VerifiedDownloadRequest download;
  download.fileUrl = net::JoinUrl(request.webBase, releasePath + request.releaseFile);
  download.checksumListUrl = net::JoinUrl(request.webBase, releasePath + kYtdlpChecksumList);
  download.fileName = request.releaseFile;
  download.target = fresh;
  download.maxRedirects = kYtdlpRedirects;
  download.userAgent = request.userAgent;
  download.cancel = request.cancel;
  const VerifiedDownloadResult downloaded = DownloadVerified(download);
  if (downloaded.outcome != DownloadOutcome::kSucceeded) {
    // DownloadVerified has already removed the ".new" file.
    return Stopped(tag, downloaded.outcome == DownloadOutcome::kCancelled ? "cancelled" : downloaded.detail);
  }
  // The file is made executable before the rename, so the copy is runnable as soon as it appears
  // under its name. If chmod fails, the rename is skipped.
  if (::chmod(fresh.c_str(), 0755) != 0 || std::rename(fresh.c_str(), request.ownCopy.c_str()) != 0) {
    // errno is read before the cleanup call below, which could change it.
    const std::string reason = std::strerror(errno);
    std::filesystem::remove(fresh, error);
    return Stopped(tag, "cannot replace " + request.ownCopy.string() + ": " + reason);
  }
  return {true, tag, "yt-dlp updated to " + tag};
}

}  // namespace harkwell
