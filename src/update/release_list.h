// Release answers of the GitHub releases API, parsed as JSON: the list of a
// repository's releases (newest first) and a single release. Only what the
// updates need is kept; anything else in the answer is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

struct ReleaseAsset {
  std::string name;  // as published, e.g. "harkwell-1.2.0-linux-x86_64.tar.gz"
  std::string url;   // browser_download_url
};

struct Release {
  std::string tagName;
  std::string body;     // the release notes, escapes decoded
  std::vector<ReleaseAsset> assets;
};

// The first release of a release list (a JSON array of release objects), or
// nothing when the text is not such an array or the array is empty.
std::optional<Release> FirstRelease(std::string_view json);
// A single release object (".../releases/latest"), or nothing.
std::optional<Release> ParseRelease(std::string_view json);

// The version and source revision a release announces.
struct ReleaseIdentity {
  std::string version;  // without a leading "v" or "V"
  std::string commit;   // hexadecimal digits; empty when the notes name none
};

// The commit is the hexadecimal run after the first "commit " of the notes;
// the version the digits and dots after the first "**Version:** ", else the
// tag name.
ReleaseIdentity IdentityOf(const Release& release);

}  // namespace harkwell
