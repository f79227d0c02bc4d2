// Recognising and classifying pasted YouTube links.
#include "youtube/youtube_links.h"

#include <algorithm>

namespace harkwell {
namespace {

char Lower(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

std::string LowerCase(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
  return lowered;
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "https://www.example.com:8080/path" -> "www.example.com".
std::string HostOf(std::string_view base) {
  // Drops everything up to and including "://" when present, so a base without a scheme, such as
  // "youtube.com/x", is read as starting with the host.
  if (const auto scheme = base.find("://"); scheme != std::string_view::npos) base.remove_prefix(scheme + 3);
  base = base.substr(0, base.find_first_of("/?#"));
  // The port is cut only after the path, so a colon inside the path cannot shorten the host.
  base = base.substr(0, base.find(':'));
  return LowerCase(base);
}

std::string_view WithoutWww(std::string_view host) {
  return host.starts_with("www.") ? host.substr(4) : host;
}

// True only when `suffix` matches whole trailing labels: "m.youtube.com" has ".youtube.com" at its
// end, but "notyoutube.com" does not, because the character before the match must be a dot. Equal
// strings fail the size check.
bool IsDotSuffix(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() && name.ends_with(suffix) && name[name.size() - suffix.size() - 1] == '.';
}

bool IsWebRelative(std::string_view domain, std::string_view webHost) {
  const std::string_view a = WithoutWww(domain), b = WithoutWww(webHost);
  return !a.empty() && (a == b || IsDotSuffix(a, b) || IsDotSuffix(b, a));
}

bool IsBlank(char character) { return character == ' ' || character == '\t' || character == '\r' || character == '\n'; }

// The text after `marker` up to the first of `stops` or a blank.
std::string_view IdAfter(std::string_view text, std::size_t markerEnd, std::string_view stops) {
  // Each caller passes a found marker's position plus the marker's length, so `markerEnd` never
  // passes the end. An id at the very end of the text takes the whole rest.
  std::string_view rest = text.substr(markerEnd);
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end]) && stops.find(rest[end]) == std::string_view::npos) ++end;
  return rest.substr(0, end);
}

// The id is cleaned and then checked, so "ab%20c" becomes "ab20c" and is accepted. An id left with
// a space or a dot is refused.
std::optional<YouTubeLink> Usable(YouTubeLinkKind kind, std::string_view rawId) {
  std::string id = CleanVideoId(rawId);
  if (!IsUsableId(id)) return std::nullopt;
  return YouTubeLink{kind, std::move(id)};
}

std::string TrimmedBase(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

}  // namespace

YouTubeDomains ParseYouTubeDomains(std::string_view domainsSetting, std::string_view webBase) {
  YouTubeDomains domains;
  const std::string webHost = HostOf(webBase);
  while (!domainsSetting.empty()) {
    const std::size_t comma = domainsSetting.find(',');
    const std::string domain = LowerCase(Trimmed(domainsSetting.substr(0, comma)));
    if (!domain.empty()) (IsWebRelative(domain, webHost) ? domains.web : domains.shortLink).push_back(domain);
    // The last piece has no comma after it and ends the loop; otherwise the text after the comma
    // is parsed next.
    if (comma == std::string_view::npos) break;
    domainsSetting.remove_prefix(comma + 1);
  }
  return domains;
}

// A plain substring search of the lowered text, so a domain also matches inside a longer word. In
// the search controller it only decides whether ClassifyYouTubeUrl is tried.
bool MentionsYouTubeDomain(std::string_view text, const YouTubeDomains& domains) {
  const std::string lowered = LowerCase(text);
  auto mentioned = [&lowered](const std::string& domain) { return lowered.find(domain) != std::string::npos; };
  return std::any_of(domains.web.begin(), domains.web.end(), mentioned) ||
         std::any_of(domains.shortLink.begin(), domains.shortLink.end(), mentioned);
}

std::optional<YouTubeLink> ClassifyYouTubeUrl(std::string_view text, const YouTubeDomains& domains) {
  // Tried first, so "watch?v=X&list=Y" is read as playlist Y rather than video X.
  if (const auto at = text.find("list="); at != std::string_view::npos) {
    return Usable(YouTubeLinkKind::Playlist, IdAfter(text, at + 5, "&#"));
  }
  // Offsets 9 and 2 are the lengths of "/channel/" and "/@"; "/channel/" is preferred when both
  // appear.
  auto channel = text.find("/channel/");
  std::size_t channelStart = channel == std::string_view::npos ? 0 : channel + 9;
  if (channel == std::string_view::npos && (channel = text.find("/@")) != std::string_view::npos) {
    channelStart = channel + 2;
  }
  if (channel != std::string_view::npos) {
    const std::string_view id = IdAfter(text, channelStart, "/?#");
    // Channel ids are neither cleaned nor checked with IsUsableId; they only need to be non-empty.
    if (id.empty()) return std::nullopt;
    return YouTubeLink{YouTubeLinkKind::Channel, std::string(id)};
  }
  // For "youtube.com/watch?v=abc&t=5" the id stops at "&" and is "abc".
  if (const auto at = text.find("v="); at != std::string_view::npos) {
    return Usable(YouTubeLinkKind::Video, IdAfter(text, at + 2, "&#"));
  }
  const std::string lowered = LowerCase(text);
  for (const std::string& domain : domains.shortLink) {
    if (const auto at = lowered.find(domain + "/"); at != std::string::npos) {
      return Usable(YouTubeLinkKind::Video, IdAfter(text, at + domain.size() + 1, "?#/"));
    }
  }
  return std::nullopt;
}

// Listed characters are removed rather than rejected; anything else, spaces included, is kept for
// IsUsableId to judge.
std::string CleanVideoId(std::string_view id) {
  std::string cleaned;
  for (char character : id) {
    if (std::string_view("\"%&<>^|").find(character) == std::string_view::npos) cleaned.push_back(character);
  }
  return cleaned;
}

// Runs free search text through the same filter before YtdlpSearch passes it to SearchArguments.
std::string CleanSearchText(std::string_view query) { return CleanVideoId(query); }

bool IsUsableId(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-' || character == '_';
  });
}

std::string WatchUrl(std::string_view webBase, std::string_view videoId) {
  return TrimmedBase(webBase) + "/watch?v=" + std::string(videoId);
}

std::string PlaylistUrl(std::string_view webBase, std::string_view playlistId) {
  return TrimmedBase(webBase) + "/playlist?list=" + std::string(playlistId);
}

}  // namespace harkwell
