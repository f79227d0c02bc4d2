// The published state of the player and its changes.
#include "mpris/mpris_state.h"

#include <cmath>

namespace harkwell {
namespace {

// The RFC 3986 unreserved characters plus '/', so path separators stay readable in the URL.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// -1 marks a character that is not a hex digit; LocationForUri treats it as a malformed escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only `text` is lowered, so `prefix` must be given in lower case.
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view PlaybackStatusText(PlaybackStatus status) {
  switch (status) {
    case PlaybackStatus::kPlaying: return "Playing";
    case PlaybackStatus::kPaused: return "Paused";
    // Breaking to the common return makes any value outside the enum read as "Stopped" too.
    case PlaybackStatus::kStopped: break;
  }
  return "Stopped";
}

std::string_view LoopStatusText(int repeatMode) {
  switch (repeatMode) {
    case 1: return "Track";
    case 2: return "Playlist";
    // Any mode other than 1 or 2, negatives included, reads as "None".
    default: return "None";
  }
}

std::optional<int> RepeatModeForLoopStatus(std::string_view loopStatus) {
  if (loopStatus == "None") return 0;
  if (loopStatus == "Track") return 1;
  if (loopStatus == "Playlist") return 2;
  return std::nullopt;
}

// 42 gives "/org/harkwell/track/42"; a new serial gives a new id, which SetPosition relies on.
std::string MprisTrackId(std::uint64_t openSerial) { return "/org/harkwell/track/" + std::to_string(openSerial); }

std::string LocationUrl(const std::string& location) {
  // HTTP and HTTPS locations are published unchanged.
  if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) return location;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : location) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

std::optional<std::string> LocationForUri(std::string_view uri) {
  if (StartsWithNoCase(uri, "http://") || StartsWithNoCase(uri, "https://")) return std::string(uri);
  if (!StartsWithNoCase(uri, "file://")) return std::nullopt;
  std::string_view rest = uri.substr(7);
  // Only local files: "file:///path" or "file://localhost/path".
  if (StartsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // An escape needs two more characters: a trailing "%4" is rejected.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = HexValue(rest[i + 1]);
    const int low = HexValue(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%41" decodes to 'A'; '+' is kept as it is, not read as a space.
    const char decoded = static_cast<char>(high * 16 + low);
    // An escaped NUL is refused, as it would cut the path short when used as a C string.
    if (decoded == '\0') return std::nullopt;
    path += decoded;
    i += 2;
  }
  return path;
}

MprisSnapshot TakeMprisSnapshot(const NowPlayingInfo& playing, PlaybackStatus status, const MprisContext& context) {
  MprisSnapshot snapshot;
  snapshot.playbackStatus = std::string(PlaybackStatusText(status));
  // No track without a location and a nonzero serial, so Metadata then falls back to NoTrack.
  if (!playing.location.empty() && playing.openSerial != 0) {
    MprisTrack track;
    track.trackId = MprisTrackId(playing.openSerial);
    track.url = LocationUrl(playing.location);
    track.title = playing.title;
    track.artist = playing.artist;
    track.album = playing.album;
    // Only a finite positive length of a non-live item is published.
    if (!playing.live && playing.lengthSeconds > 0 && std::isfinite(playing.lengthSeconds)) {
      track.lengthMicroseconds = static_cast<std::int64_t>(std::llround(playing.lengthSeconds * 1e6));
    }
    snapshot.track = std::move(track);
    snapshot.canSeek = !playing.live && playing.lengthSeconds > 0;
  }
  // Both are true whenever the queue holds anything, regardless of the position within it.
  snapshot.canGoNext = snapshot.canGoPrevious = context.queueLength > 0;
  snapshot.volume = context.volume;
  snapshot.rate = context.rate;
  snapshot.shuffle = context.shuffle;
  snapshot.loopStatus = std::string(LoopStatusText(context.repeatMode));
  return snapshot;
}

std::vector<std::string_view> ChangedPlayerProperties(const MprisSnapshot& before, const MprisSnapshot& after) {
  std::vector<std::string_view> changed;
  if (before.playbackStatus != after.playbackStatus) changed.push_back("PlaybackStatus");
  // The defaulted comparison covers every track field, so a new title on the same item also
  // reports Metadata.
  if (before.track != after.track) changed.push_back("Metadata");
  if (before.canSeek != after.canSeek) changed.push_back("CanSeek");
  if (before.canGoNext != after.canGoNext) changed.push_back("CanGoNext");
  if (before.canGoPrevious != after.canGoPrevious) changed.push_back("CanGoPrevious");
  // Doubles compare exactly; any difference at all is reported.
  if (before.volume != after.volume) changed.push_back("Volume");
  if (before.rate != after.rate) changed.push_back("Rate");
  if (before.shuffle != after.shuffle) changed.push_back("Shuffle");
  if (before.loopStatus != after.loopStatus) changed.push_back("LoopStatus");
  return changed;
}

}  // namespace harkwell
