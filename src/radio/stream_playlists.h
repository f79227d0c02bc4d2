// The small playlists stations hand out instead of a stream (PLS, M3U, M3U8)
// and how the stream URLs are read from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "radio/station_result.h"

namespace harkwell {

// True when the URL's path (before any '?'), in any letter case, ends in
// ".m3u", ".pls" or ".m3u8".
bool IsPlaylistUrl(std::string_view url);

// True when the body is an HTTP Live Streaming playlist (a line starting with
// "#EXT-X-"): such a playlist is the stream itself and is handed to the player
// by its own URL; its lines are segments, not stations.
bool IsHlsBody(std::string_view body);

// The first stream of a playlist body: the first PLS "FileN" value; else the first
// line that starts with "http" and is not a comment; else the start of a body
// that is a bare URL. Empty when there is none.
std::string ExtractFirstStreamUrl(std::string_view body);

// Every stream of a playlist body with its label: PLS "File1".."File20" (gaps
// allowed) labelled by "TitleN" or "Stream N"; else the M3U lines starting with
// "http", labelled by the preceding "#EXTINF:" title or "Stream N".
std::vector<StreamChoice> ParseStreamList(std::string_view body);

}  // namespace harkwell
