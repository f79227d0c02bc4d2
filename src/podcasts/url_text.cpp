// Reference resolution after RFC 3986 section 5.2, enough for the links
// feeds carry (absolute, scheme-relative, host-relative, path-relative,
// query-only), with dot segments removed.
#include "podcasts/url_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "net/url.h"
#include "podcasts/feed_encoding.h"
#include "podcasts/xml_text.h"

namespace harkwell {
namespace {

// ASCII only and independent of the locale, so bytes of UTF-8 text pass unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  return lower;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // Only the text side is lowered, so `prefix` must already be lower case, as every caller's
  // literal is.
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// The length of "scheme:" at the start of `text`, 0 when there is none.
std::size_t SchemeLength(std::string_view text) {
  // A scheme must start with a letter; "1http:" has none.
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i + 1;
    // A '/', '?' or other character before any ':' means no scheme, so "a/b:c" is a relative path
    // and gives 0.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// The views point into the string given to Split and live only as long as it does.
struct UrlParts {
  std::string_view scheme;     // "http:"
  std::string_view authority;  // "//host:port", empty when none
  std::string_view path;
  std::string_view rest;  // "?query#fragment"
};

UrlParts Split(std::string_view url) {
  UrlParts parts;
  const std::size_t schemeLength = SchemeLength(url);
  parts.scheme = url.substr(0, schemeLength);
  std::string_view tail = url.substr(schemeLength);
  if (tail.substr(0, 2) == "//") {
    const std::size_t end = tail.find_first_of("/?#", 2);
    parts.authority = tail.substr(0, end);
    tail = end == std::string_view::npos ? std::string_view() : tail.substr(end);
  }
  const std::size_t restStart = tail.find_first_of("?#");
  parts.path = tail.substr(0, restStart);
  parts.rest = restStart == std::string_view::npos ? std::string_view() : tail.substr(restStart);
  return parts;
}

// "/a/b/.." gives "/a/", and "/a/b/../c/./" gives "/a/c/".
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t at = 0;
  const bool absolute = !path.empty() && path[0] == '/';
  if (absolute) at = 1;
  bool trailingSlash = false;
  // `<=` lets a path ending in '/' produce a final empty segment, which keeps its trailing slash
  // in the output.
  while (at <= path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::string_view segment = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    // This records only whether the last segment was a dot segment, so a trailing "." or ".."
    // still ends the path with '/'.
    trailingSlash = segment == "." || segment == "..";
    if (segment == "..") {
      // A ".." above the root is dropped: "/../x" gives "/x".
      if (!segments.empty()) segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  if (trailingSlash && !out.empty() && out.back() != '/') out += '/';
  return out;
}

}  // namespace

std::string ResolveUrl(std::string_view base, std::string_view reference) {
  reference = TrimBlanks(reference);
  // A reference with any scheme is returned unresolved, whatever the base.
  if (SchemeLength(reference) > 0) return std::string(reference);
  const UrlParts baseParts = Split(base);
  // Without a base scheme and authority, nothing relative can be resolved, so the result is empty.
  if (baseParts.scheme.empty() || baseParts.authority.empty()) return {};
  // A scheme-relative "//cdn/x" takes the base's scheme: "https:" + "//cdn/x".
  if (reference.substr(0, 2) == "//") return std::string(baseParts.scheme) + std::string(reference);
  const std::string prefix = std::string(baseParts.scheme) + std::string(baseParts.authority);
  // An empty reference rebuilds the base, query and fragment included.
  if (reference.empty()) return prefix + std::string(baseParts.path) + std::string(baseParts.rest);
  // A fragment-only reference replaces the base's fragment and keeps its query.
  if (reference[0] == '#') {
    const std::size_t fragment = base.find('#');
    return std::string(base.substr(0, fragment)) + std::string(reference);
  }
  // A query-only reference keeps the base path but drops the base query and fragment.
  if (reference[0] == '?') return prefix + std::string(baseParts.path) + std::string(reference);
  const UrlParts referenceParts = Split(reference);
  std::string path;
  if (!referenceParts.path.empty() && referenceParts.path[0] == '/') {
    path = RemoveDotSegments(referenceParts.path);
  } else {
    const std::string_view basePath = baseParts.path.empty() ? std::string_view("/") : baseParts.path;
    const std::string merged =
        std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(referenceParts.path);
    path = RemoveDotSegments(merged);
  }
  return prefix + path + std::string(referenceParts.rest);
}

std::string SubscribeLinkToHttp(std::string_view link) {
  link = TrimBlanks(link);
  // Each scheme is tested in turn; a link with one of these prefixes that is followed by neither
  // an http(s) URL nor "//" falls through and is returned trimmed but unchanged.
  for (const std::string_view scheme : {"feed:", "itpc:", "pcast:"}) {
    if (!StartsWithIgnoringCase(link, scheme)) continue;
    const std::string_view rest = link.substr(scheme.size());
    if (StartsWithIgnoringCase(rest, "http://") || StartsWithIgnoringCase(rest, "https://")) return std::string(rest);
    if (rest.substr(0, 2) == "//") return "http:" + std::string(rest);
  }
  return std::string(link);
}

std::string UrlWithoutCredentials(std::string_view url) {
  const UrlParts parts = Split(url);
  // The last '@' is taken, so "//u:p@ss@h" keeps only "h".
  const std::size_t at = parts.authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(parts.scheme) + "//" + std::string(parts.authority.substr(at + 1)) + std::string(parts.path) +
         std::string(parts.rest);
}

std::string UrlFileStem(std::string_view url) {
  const std::string_view path = Split(url).path;
  // The last segment after the final '/' is taken; a segment without '.' keeps its whole text,
  // since rfind then gives npos.
  std::string_view segment = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  segment = segment.substr(0, segment.rfind('.'));
  std::string decoded;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(segment[i + 2]))) {
      // Each valid "%XX" becomes one byte and anything else is copied as written; because escapes
      // can produce any bytes, the result goes through RepairUtf8.
      decoded += static_cast<char>(std::stoi(std::string(segment.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += segment[i];
    }
  }
  return RepairUtf8(decoded);
}

std::string UrlHost(std::string_view url) {
  if (!net::IsHttpUrl(url)) return {};
  const UrlParts parts = Split(url);
  // The authority begins with "//", which is skipped; any credentials are cut at the last '@', and
  // the port stays.
  std::string_view host = parts.authority.substr(2);
  const std::size_t at = host.rfind('@');
  if (at != std::string_view::npos) host = host.substr(at + 1);
  return Lower(host);
}

}  // namespace harkwell
