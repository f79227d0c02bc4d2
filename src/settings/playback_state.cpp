// The saved playback state: the play queue, the current item and the position
// in it, kept in the State and Playlist sections of the settings file.
#include "settings/playback_state.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/number_text.h"

namespace harkwell {
namespace {

constexpr std::size_t kLocationChars = 2048;

bool BreaksLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// N when `key` is exactly "Track" followed by N written as "%d" would, with N
// in 0..count-1.
std::optional<int> TrackNumber(std::string_view key, int count) {
  constexpr std::string_view prefix = "track";
  if (key.size() <= prefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if ((key[i] | 0x20) != prefix[i]) return std::nullopt;
  }
  const std::string_view digits = key.substr(prefix.size());
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  int number = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) return std::nullopt;
  if (number < 0 || number >= count) return std::nullopt;
  return number;
}

// The Track0..Track(count-1) values in order, empty ones skipped. Walks the
// section once instead of looking up every number, so a huge or damaged
// TrackCount costs nothing.
std::vector<std::string> ReadTracks(const IniFile& ini, int count) {
  std::vector<std::pair<int, std::string>> numbered;
  for (const auto& [key, value] : ini.SectionEntries("Playlist")) {
    const auto number = TrackNumber(key, count);
    if (!number) continue;
    std::string location = IniFile::ValueAsText(value, kLocationChars);
    if (!location.empty()) numbered.emplace_back(*number, std::move(location));
  }
  std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> tracks;
  tracks.reserve(numbered.size());
  for (auto& [number, location] : numbered) tracks.push_back(std::move(location));
  return tracks;
}

void WriteCurrentItem(IniFile& ini, const std::string& location, const std::string& position) {
  // A location that cannot be stored must not leave an older one behind.
  if (!ini.SetString("State", "LastFile", location)) ini.SetString("State", "LastFile", "");
  ini.SetString("State", "LastPosition", position);
}

}  // namespace

bool SavePlaybackState(IniFile& ini, const Settings& settings, const PlayQueue& queue, double positionSeconds) {
  if (!settings.rememberState) {
    ini.ClearSection("Playlist");
    WriteCurrentItem(ini, "", "0");
    ini.SetString("State", "TrackCount", "0");
    ini.SetString("State", "CurrentTrack", "0");
    return ini.Save();
  }
  IniFile::Entries tracks;
  tracks.reserve(queue.entries.size());
  for (std::size_t i = 0; i < queue.entries.size(); ++i) {
    // A location with a line break cannot be stored; its key stays missing
    // and the restore skips it like an empty one.
    if (!BreaksLine(queue.entries[i])) tracks.emplace_back("Track" + std::to_string(i), queue.entries[i]);
  }
  ini.ReplaceSection("Playlist", tracks);
  ini.SetString("State", "TrackCount", std::to_string(queue.entries.size()));
  ini.SetString("State", "CurrentTrack", std::to_string(queue.HasCurrent() ? queue.current : -1));
  if (queue.HasCurrent()) {
    WriteCurrentItem(ini, queue.entries[static_cast<std::size_t>(queue.current)], FormatFixed(positionSeconds, 2));
  } else {
    WriteCurrentItem(ini, "", "0");
  }
  return ini.Save();
}

std::optional<RestoredPlayback> LoadPlaybackState(const IniFile& ini, const Settings& settings) {
  if (!settings.rememberState) return std::nullopt;
  RestoredPlayback restored;
  const int trackCount = ini.GetInt("State", "TrackCount", 0);
  const int currentTrack = ini.GetInt("State", "CurrentTrack", 0);
  restored.queue.entries = ReadTracks(ini, trackCount);
  if (!restored.queue.entries.empty()) {
    const bool valid = currentTrack >= 0 && currentTrack < static_cast<int>(restored.queue.entries.size());
    restored.queue.current = valid ? currentTrack : 0;
  } else {
    std::string lastFile = ini.GetString("State", "LastFile", "", kLocationChars);
    if (lastFile.empty()) return restored;
    restored.queue.entries.push_back(lastFile);
    restored.queue.current = 0;
  }
  restored.locationToOpen = restored.queue.entries[static_cast<std::size_t>(restored.queue.current)];
  restored.positionSeconds = ParseLeadingReal(ini.GetString("State", "LastPosition", "0", 32));
  return restored;
}

}  // namespace harkwell
