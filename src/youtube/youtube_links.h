// Pasted YouTube links: which text names the service at all, what a link
// points to (a video, a playlist, a channel), and the watch and playlist
// addresses built from an id on the configured web host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// The recognised domains, from the comma-separated setting: the web domains
// (the web base's host and its relatives, "youtube.com", "m.youtube.com") and
// the short-link domains (the others, "youtu.be").
struct YouTubeDomains {
  std::vector<std::string> web;
  std::vector<std::string> shortLink;
};
YouTubeDomains ParseYouTubeDomains(std::string_view domainsSetting, std::string_view webBase);

// Whether `text` names one of the domains (letter case aside).
bool MentionsYouTubeDomain(std::string_view text, const YouTubeDomains& domains);

enum class YouTubeLinkKind { Video, Playlist, Channel };
struct YouTubeLink {
  YouTubeLinkKind kind;
  std::string id;
};

// In this order: "list=" gives a playlist, "/channel/" or "/@" a channel,
// "v=" a video, a short-link domain followed by "/" a video. The id runs to
// the next "&", "#" or blank (a channel's and a short link's to the next "/",
// "?", "#" or blank). Video and playlist ids are cleaned (CleanVideoId) and
// must then be usable ids; otherwise, or with an empty id, nothing.
std::optional<YouTubeLink> ClassifyYouTubeUrl(std::string_view text, const YouTubeDomains& domains);

// The id with every double quote, %, &, <, >, ^ and | removed.
std::string CleanVideoId(std::string_view id);
// A search text with the same characters removed, as searches always were.
std::string CleanSearchText(std::string_view query);
// Ids become file names and yt-dlp arguments: only letters, digits, "-" and
// "_" (all YouTube uses), so no id can name a path or a template field.
bool IsUsableId(std::string_view id);

// "<web base>/watch?v=<id>" and "<web base>/playlist?list=<id>".
std::string WatchUrl(std::string_view webBase, std::string_view videoId);
std::string PlaylistUrl(std::string_view webBase, std::string_view playlistId);

}  // namespace harkwell
