// Turning a chosen search result into what the player opens: playlist URLs
// followed to their stream, TuneIn's and iHeartRadio's stream lists fetched.
// Blocking; worker threads only. Only http and https URLs come out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "radio/directory_fetch.h"
#include "radio/service_addresses.h"
#include "radio/station_result.h"

namespace harkwell {

// At most this many playlists are fetched one inside the other.
inline constexpr int kMaxPlaylistHops = 3;

// Fetches the playlist at `url` and takes its first stream, again while that
// is itself a playlist URL, at most three fetches; the last playlist URL found
// is then returned as it stands. An HLS playlist is the stream: its own URL is
// returned. Empty when a fetch fails or a playlist holds no stream.
std::string ResolvePlaylistUrl(const FetchContext& context, std::string_view url);

// A Radio Browser result's stream: its URL, or what its playlist leads to
// (the playlist URL itself when that cannot be followed). Empty when the
// outcome is not an http or https URL.
std::string ResolveStationUrl(const FetchContext& context, const StationResult& result);

// The streams of TuneIn's tune URL: the list it answers with (a single
// playlist in it opened one level further), playlists and repeats removed.
std::vector<StreamChoice> TuneInStreams(const FetchContext& context, std::string_view url);
// The streams the station's iHeartRadio entry lists.
std::vector<StreamChoice> IHeartStreams(const FetchContext& context, std::string_view base,
                                        std::string_view stationId);

// The streams of a TuneIn or iHeartRadio result, playlist URLs followed (kept
// as they are when that fails); choices that are not http or https left out.
std::vector<StreamChoice> StreamChoices(const FetchContext& context, const RadioServices& services,
                                        const StationResult& result);

}  // namespace harkwell
