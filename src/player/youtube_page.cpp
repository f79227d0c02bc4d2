// Recognising YouTube page addresses by host and path.
#include "player/youtube_page.h"

#include <cctype>
#include <string>

namespace harkwell {
namespace {

// Each byte goes through unsigned char so values above 127 are valid input to std::tolower.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

struct WebAddress {
  std::string host;  // lower case, without user, port or trailing dot
  std::string_view path;  // from the first "/", "?" or "#" on
};

// Nothing recognisable: the host stays empty.
WebAddress Split(std::string_view url) {
  WebAddress address;
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return address;
  const std::string schemeName = Lower(url.substr(0, scheme));
  if (schemeName != "http" && schemeName != "https") return address;
  std::string_view rest = url.substr(scheme + 3);
  const std::size_t hostEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, hostEnd);
  // The path is a view into url, valid only while the caller's string lives; an address with
  // nothing after the host has an empty path.
  address.path = hostEnd == std::string_view::npos ? std::string_view() : rest.substr(hostEnd);
  // User details end at the last "@" and a port starts at the last ":", both cut before
  // lower-casing.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    authority = authority.substr(0, colon);
  }
  while (!authority.empty() && authority.back() == '.') authority.remove_suffix(1);
  address.host = Lower(authority);
  return address;
}

// Each comma-separated entry is trimmed of spaces and compared whole, ignoring case: " a, ,b "
// matches "a" and "b", an empty entry matches nothing, and a subdomain of a listed host does not
// match.
bool ListedHost(const std::string& host, std::string_view domains) {
  while (!domains.empty()) {
    const std::size_t comma = domains.find(',');
    std::string_view entry = domains.substr(0, comma);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (!entry.empty() && Lower(entry) == host) return true;
    if (comma == std::string_view::npos) break;
    domains.remove_prefix(comma + 1);
  }
  return false;
}

// The site's own domain: the web base's host without "www.".
std::string SiteDomain(std::string_view webBase) {
  std::string host = Split(webBase).host;
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

}  // namespace

bool IsYouTubePageUrl(std::string_view url, std::string_view webBase, std::string_view domains) {
  const WebAddress address = Split(url);
  if (address.host.empty() || !ListedHost(address.host, domains)) return false;
  const std::string site = SiteDomain(webBase);
  const bool siteHost = !site.empty() && (address.host == site || address.host.ends_with("." + site));
  if (siteHost) return address.path.starts_with("/watch") || address.path.starts_with("/playlist");
  return address.path.size() > 1 && address.path.front() == '/';
}

}  // namespace harkwell
