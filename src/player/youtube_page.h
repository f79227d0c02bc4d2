// Whether a web address is a YouTube page (a video or a playlist), which the
// video player opens through yt-dlp rather than the audio decoder reading it
// as a stream. The hosts are settings, so tests and mirrors can name others.
#pragma once

#include <string_view>

namespace harkwell {

// True for an http(s) address whose host is one of `domains` (comma-separated)
// and whose path is "/watch..." or "/playlist..." on the site's own hosts
// (the host of `webBase` and its subdomains), or any non-empty path on the
// other listed hosts (short links).
bool IsYouTubePageUrl(std::string_view url, std::string_view webBase, std::string_view domains);

}  // namespace harkwell
