// URL checks and joining, by hand: these run on every address that comes from
// outside, long before (or without) the HTTP client being loaded.
#include "net/url.h"

#include <algorithm>
#include <cctype>

namespace harkwell::net {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // Bytes are cast to unsigned char because tolower is undefined for negative values
           // other than EOF.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool IsBlankOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Treats space, tab, CR, LF, every other byte up to 0x20, and DEL as blank or control; bytes
  // from 0x80 upward, as in UTF-8, pass.
  return byte <= 0x20 || byte == 0x7f;
}

bool IsValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return std::stoi(std::string(port)) <= 65535;
}

}  // namespace

bool HasHttpScheme(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool IsHttpUrl(std::string_view url) {
  if (!HasHttpScheme(url)) return false;
  const std::size_t schemeLength = StartsWithNoCase(url, "http://") ? 7 : 8;
  if (std::any_of(url.begin(), url.end(), IsBlankOrControl)) return false;
  std::string_view authority = url.substr(schemeLength);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (!authority.empty() && authority.front() == '[') {  // an IPv6 literal
    std::size_t close = authority.find(']');
    // "[]" is refused as an empty literal, and any text after ']' must be a colon followed by a
    // valid port.
    if (close == std::string_view::npos || close == 1) return false;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !IsValidPort(rest.substr(1)))) return false;
  } else if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    if (!IsValidPort(authority.substr(colon + 1))) return false;
  }
  return !host.empty();
}

std::string JoinUrl(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string joined(base);
  joined += '/';
  joined += path;
  return joined;
}

}  // namespace harkwell::net
