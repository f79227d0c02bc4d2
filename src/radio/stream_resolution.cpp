// Following station playlists over the network.
#include "radio/stream_resolution.h"

#include <algorithm>

#include "radio/directory_clients.h"
#include "radio/iheart_answers.h"
#include "radio/stream_playlists.h"

namespace harkwell {
namespace {

bool Contains(const std::vector<StreamChoice>& choices, std::string_view url) {
  return std::any_of(choices.begin(), choices.end(), [&](const StreamChoice& choice) { return choice.url == url; });
}

}  // namespace

// Example: a.pls leads to b.m3u, then c.pls, then d.m3u; a, b and c are fetched and "d.m3u" is
// returned unfetched.
std::string ResolvePlaylistUrl(const FetchContext& context, std::string_view url) {
  std::string current(url);
  for (int hop = 0; hop < kMaxPlaylistHops; ++hop) {
    // Never fetch what is not a web address: the caller refuses it as it stands.
    if (!IsHttpUrl(current)) return current;
    const FetchResponse response = context.GetPlaylist(current);
    // Empty here lets callers keep the URL they started with.
    if (!response.Succeeded() || response.body.empty()) return {};
    // The playlist that was fetched is itself the stream, so its own URL is returned.
    if (IsHlsBody(response.body)) return current;
    std::string next = ExtractFirstStreamUrl(response.body);
    // A non-playlist answer is returned even when it is not http or https; callers filter with
    // IsHttpUrl.
    if (next.empty() || !IsPlaylistUrl(next)) return next;
    current = std::move(next);
  }
  return current;
}

std::string ResolveStationUrl(const FetchContext& context, const StationResult& result) {
  std::string url = result.url;
  if (IsPlaylistUrl(url)) {
    std::string resolved = ResolvePlaylistUrl(context, url);
    if (!resolved.empty()) url = std::move(resolved);
  }
  return IsHttpUrl(url) ? url : std::string();
}

// Example: a body listing the same stream twice yields one choice, labelled by the first entry.
std::vector<StreamChoice> TuneInStreams(const FetchContext& context, std::string_view url) {
  if (!IsHttpUrl(url)) return {};
  const FetchResponse response = context.GetPlaylist(std::string(url));
  if (!response.Succeeded() || response.body.empty()) return {};
  if (IsHlsBody(response.body)) return {{std::string(url), "Stream 1"}};
  std::vector<StreamChoice> listed = ParseStreamList(response.body);
  bool hlsEntry = false;
  // A lone playlist entry is opened once more: if HLS, it is kept and allowed past the playlist
  // filter; otherwise its list replaces it when non-empty, and a lone playlist left unreplaced is
  // dropped below, giving no choices.
  if (listed.size() == 1 && IsPlaylistUrl(listed.front().url) && IsHttpUrl(listed.front().url)) {
    const FetchResponse inner = context.GetPlaylist(listed.front().url);
    if (inner.Succeeded() && IsHlsBody(inner.body)) {
      hlsEntry = true;
    } else if (inner.Succeeded()) {
      std::vector<StreamChoice> nested = ParseStreamList(inner.body);
      if (!nested.empty()) listed = std::move(nested);
    }
  }
  std::vector<StreamChoice> choices;
  for (StreamChoice& choice : listed) {
    // Later repeats of a URL are dropped, so the first label wins.
    if ((IsPlaylistUrl(choice.url) && !hlsEntry) || Contains(choices, choice.url)) continue;
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::vector<StreamChoice> IHeartStreams(const FetchContext& context, std::string_view base,
                                        std::string_view stationId) {
  if (base.empty() || stationId.empty()) return {};
  const FetchResponse response =
      context.Get(std::string(base) + IHeartStationPath(stationId), {kAcceptJsonHeader});
  if (!response.Succeeded()) return {};
  return ParseIHeartStreams(response.body);
}

std::vector<StreamChoice> StreamChoices(const FetchContext& context, const RadioServices& services,
                                        const StationResult& result) {
  std::vector<StreamChoice> choices;
  // A Radio Browser result matches neither source and gets no choices here.
  if (result.source == StationSource::kTuneIn) choices = TuneInStreams(context, result.url);
  if (result.source == StationSource::kIHeart) choices = IHeartStreams(context, services.iHeartBase, result.stationId);
  // Each playlist choice is followed; when that fails, the choice keeps its playlist URL.
  for (StreamChoice& choice : choices) {
    if (!IsPlaylistUrl(choice.url)) continue;
    std::string resolved = ResolvePlaylistUrl(context, choice.url);
    if (!resolved.empty()) choice.url = std::move(resolved);
  }
  std::erase_if(choices, [](const StreamChoice& choice) { return !IsHttpUrl(choice.url); });
  return choices;
}

}  // namespace harkwell
