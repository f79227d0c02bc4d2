// Does the project's newest release differ from this build?
#include "update/release_check.h"

#include <algorithm>
#include <cctype>

#include "net/url.h"
#include "support/log.h"

namespace harkwell {
namespace {

// Length of a built commit; the release's commit is cut to this many characters before the two are
// compared.
constexpr std::size_t kCommitDigits = 7;

// Letters, digits, dot, hyphen and underscore are the characters allowed in each half of a
// repository name. With tilde added, they are also the characters PercentEncoded leaves as they
// are.
bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

// A path segment of a URL: everything but the unreserved characters escaped.
std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsNameCharacter(c) || c == '~') {
      encoded += c;
    } else {
      // Every other byte becomes % and two upper-case hexadecimal digits. A space (0x20) gives
      // "%20", so the tag "v1.2 beta" is sent as "v1.2%20beta".
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

// GitHub answers an exhausted allowance with 429, or 403 with no requests
// remaining or a time to wait.
bool IsRateLimitAnswer(const net::HttpResponse& answer) {
  // A 403 alone is not enough. It counts as a limit only with a remaining count of exactly "0",
  // any Retry-After value, or the words "rate limit" in the body.
  if (answer.status == 429) return true;
  if (answer.status != 403) return false;
  return answer.Header("X-RateLimit-Remaining") == "0" || !answer.Header("Retry-After").empty() ||
         answer.body.find("rate limit") != std::string::npos;
}

// An empty tag links to the latest release page. Otherwise the percent-encoded tag names the
// release, giving webBase joined with "/owner/name/releases/tag/v1.2.0".
std::string ReleasePage(const UpdateServices& services, std::string_view tag) {
  const std::string releases = "/" + services.repository + "/releases";
  return net::JoinUrl(services.webBase, tag.empty() ? releases + "/latest" : releases + "/tag/" + PercentEncoded(tag));
}

}  // namespace

std::vector<std::string> ReleaseApiHeaders() {
  return {"Accept: application/vnd.github+json", "X-GitHub-Api-Version: 2022-11-28"};
}

std::string UserAgentFor(const BuildIdentity& identity) { return "Harkwell/" + identity.version; }

bool IsUpdateAvailable(const BuildIdentity& built, const ReleaseIdentity& latest) {
  // A built commit counts as known only when it is non-empty and every character is a hexadecimal
  // digit, so "unknown" falls through to the version comparison.
  const bool builtCommitKnown =
      !built.commit.empty() && std::all_of(built.commit.begin(), built.commit.end(),
                                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  // When both commits are known, a latest commit "3fa9c21d0e" is cut to "3fa9c21". An update is
  // offered only if that differs from the built text.
  if (!latest.commit.empty() && builtCommitKnown) return latest.commit.substr(0, kCommitDigits) != built.commit;
  // Otherwise the version texts decide, again by plain inequality rather than by order.
  return latest.version != built.version;
}

bool IsRepositoryName(std::string_view repository) {
  const std::size_t slash = repository.find('/');
  // The name needs a slash with text on both sides. Since '/' is not a name character, a second
  // slash makes the second half fail, as in "a/b/c".
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == repository.size()) return false;
  const auto valid = [](std::string_view part) {
    // Neither half may be "." or "..", so neither becomes a path step.
    return part != "." && part != ".." && std::all_of(part.begin(), part.end(), IsNameCharacter);
  };
  return valid(repository.substr(0, slash)) && valid(repository.substr(slash + 1));
}

UpdateInfo EvaluateReleaseAnswer(const net::HttpResponse& answer, const UpdateServices& services,
                                 const BuildIdentity& built, CopyKind copy, std::string_view machine) {
  UpdateInfo info;
  // A transfer that did not finish is a connection error whatever its status says.
  if (!answer.Complete()) {
    info.error = kCheckConnectError;
    return info;
  }
  // This test runs before the empty-body test, so a limit answer with no body still reports the
  // limit.
  if (IsRateLimitAnswer(answer)) {
    info.error = kCheckRateLimited;
    return info;
  }
  if (answer.body.empty()) {
    info.error = kCheckConnectError;
    return info;
  }
  // A non-2xx status, unparsable JSON and an empty array all end as kCheckNoReleases.
  const std::optional<Release> release =
      answer.status >= 200 && answer.status < 300 ? FirstRelease(answer.body) : std::nullopt;
  if (!release) {
    info.error = kCheckNoReleases;
    return info;
  }
  const ReleaseIdentity latest = IdentityOf(*release);
  info.latestVersion = latest.version;
  info.latestCommit = latest.commit;
  info.assets = ChooseLinuxAssets(release->assets, machine);
  info.releasePage = ReleasePage(services, release->tagName);
  // A portable copy can only replace its folder from an archive; an installed copy also accepts a
  // package.
  const bool usable = copy == CopyKind::kPortable
                          ? !info.assets.archive.name.empty()
                          : !info.assets.archive.name.empty() || !info.assets.package.name.empty();
  if (!usable) {
    info.error = kCheckNoLinuxDownload;
    return info;
  }
  // This is decided last, so updateAvailable stays false on every error path.
  info.updateAvailable = IsUpdateAvailable(built, latest);
  return info;
}

UpdateInfo CheckLatestRelease(const UpdateServices& services, const BuildIdentity& built, CopyKind copy,
                              std::string_view machine, const std::atomic<bool>* cancel) {
  // Bad settings are refused before any request. An unusable apiBase reports a connection error; a
  // usable apiBase with a bad repository reports no releases.
  if (!net::IsHttpUrl(services.apiBase) || !IsRepositoryName(services.repository)) {
    LogFormat("update", "check refused: UpdateApiBase or UpdateRepository is not usable");
    UpdateInfo info;
    info.error = net::IsHttpUrl(services.apiBase) ? kCheckNoReleases : kCheckConnectError;
    return info;
  }
  net::HttpRequest request;
  // The newest release is all the check needs.
  request.url = net::JoinUrl(services.apiBase, "/repos/" + services.repository + "/releases?per_page=1");
  request.headers = ReleaseApiHeaders();
  request.userAgent = UserAgentFor(built);
  // The answer is capped at 8 MiB.
  request.maxBodyBytes = 8ull * 1024 * 1024;
  request.cancel = cancel;
  const net::HttpResponse answer = net::Fetch(request);
  // Failures are only logged here and still go to EvaluateReleaseAnswer, which turns them into the
  // error key.
  if (!answer.Complete()) {
    LogFormat("update", "release check failed: %s %s", std::string(net::FailureName(answer.failure)).c_str(),
              answer.detail.c_str());
  } else if (answer.status != 200) {
    LogFormat("update", "release check answered %ld", answer.status);
  }
  return EvaluateReleaseAnswer(answer, services, built, copy, machine);
}

}  // namespace harkwell
