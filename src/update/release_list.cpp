// Release answers of the GitHub releases API, parsed as JSON.
#include "update/release_list.h"

#include <nlohmann/json.hpp>

namespace harkwell {
namespace {

using Json = nlohmann::json;

// Returns empty when the key is absent or not a string, so a null body or tag reads as empty text.
std::string StringMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

// Only JSON objects give a release; members that are missing stay empty.
std::optional<Release> ReleaseFrom(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  Release release;
  release.tagName = StringMember(object, "tag_name");
  release.body = StringMember(object, "body");
  const auto assets = object.find("assets");
  if (assets != object.end() && assets->is_array()) {
    for (const Json& asset : *assets) {
      if (!asset.is_object()) continue;
      ReleaseAsset entry{StringMember(asset, "name"), StringMember(asset, "browser_download_url")};
      // Assets lacking a name or a download URL are dropped, so every kept asset has both.
      if (!entry.name.empty() && !entry.url.empty()) release.assets.push_back(std::move(entry));
    }
  }
  return release;
}

// Accepts lower-case digits only, unlike the isxdigit test applied to the built commit.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsVersionCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The run of characters accepted by `accept` right after the first
// occurrence of `marker` that starts at least one; empty when there is none.
template <class Accept>
std::string RunAfter(std::string_view text, std::string_view marker, Accept accept) {
  // Each occurrence of the marker is tried in turn. In "commit message, commit 3fa9c21" the first
  // is followed by 'm', which is no hex digit, so the second yields "3fa9c21".
  for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
    std::size_t end = at + marker.size();
    while (end < text.size() && accept(text[end])) ++end;
    if (end > at + marker.size()) return std::string(text.substr(at + marker.size(), end - at - marker.size()));
  }
  return {};
}

}  // namespace

std::optional<Release> FirstRelease(std::string_view json) {
  // Parses without exceptions: malformed text gives a discarded value instead of a throw.
  const Json parsed = Json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array() || parsed.empty()) return std::nullopt;
  return ReleaseFrom(parsed.front());
}

std::optional<Release> ParseRelease(std::string_view json) {
  const Json parsed = Json::parse(json, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return ReleaseFrom(parsed);
}

ReleaseIdentity IdentityOf(const Release& release) {
  ReleaseIdentity identity;
  identity.commit = RunAfter(release.body, "commit ", IsHexDigit);
  identity.version = RunAfter(release.body, "**Version:** ", IsVersionCharacter);
  // Falls back to the tag when the notes give no version, then drops one leading v or V, so tag
  // "v1.2.0" becomes "1.2.0".
  if (identity.version.empty()) identity.version = release.tagName;
  if (!identity.version.empty() && (identity.version.front() == 'v' || identity.version.front() == 'V')) {
    identity.version.erase(0, 1);
  }
  return identity;
}

}  // namespace harkwell
