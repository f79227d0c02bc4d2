// A 10,000-entry M3U chosen in the Open dialog: read and queued the way the
// Open command does it (BuildOpenQueue for one playlist), for a UTF-8 file with
// a byte-order mark and one without. Budget: 50 ms; a plain read of the same
// lines with one stat() per entry is measured beside it as the floor.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "playlist/play_queue.h"
#include "playlist/playlist_file.h"
#include "run_timing.h"

namespace {

namespace fs = std::filesystem;
using harkwell::bench::MsSince;

constexpr int kAlbums = 100;
constexpr int kTracksPerAlbum = 100;
constexpr int kEntries = kAlbums * kTracksPerAlbum;
constexpr double kBudgetMs = 50.0;
constexpr int kDefaultRuns = 30;

struct PlaylistTrack {
  std::string relative;  // as written under the playlist's folder, '/' separators
  std::string title;
};

std::string TwoDigits(int value) { return std::to_string(100 + value).substr(1); }

std::vector<PlaylistTrack> LibraryTracks() {
  std::vector<PlaylistTrack> tracks;
  tracks.reserve(kEntries);
  for (int album = 1; album <= kAlbums; ++album) {
    const std::string folder = "Album " + std::to_string(album) + " – Ünïcode & Café/";
    for (int track = 1; track <= kTracksPerAlbum; ++track) {
      const std::string title = "Track " + TwoDigits(track) + " of album " + std::to_string(album);
      tracks.push_back({folder + TwoDigits(track) + " " + title + ".mp3", title});
    }
  }
  return tracks;
}

// Every track exists as an empty file: the reader asks the file system about
// each entry (is it a folder?), and real playlists point at real files.
bool CreateLibrary(const fs::path& musicFolder, const std::vector<PlaylistTrack>& tracks) {
  std::error_code error;
  for (const PlaylistTrack& track : tracks) {
    const fs::path file = musicFolder / track.relative;
    fs::create_directories(file.parent_path(), error);
    if (error) return false;
    std::ofstream(file, std::ios::binary).put('\0');
  }
  return true;
}

// Even entries relative, odd ones absolute; every tenth relative entry written
// with Windows separators; an #EXTINF line before every third entry.
std::string EntryText(const PlaylistTrack& track, int index, const std::string& musicFolder) {
  if (index % 2 == 1) return musicFolder + track.relative;
  std::string text = track.relative;
  if (index % 20 == 0) std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

bool WritePlaylist(const fs::path& file, const std::vector<PlaylistTrack>& tracks, const std::string& musicFolder,
                   bool byteOrderMark, const char* lineEnd) {
  std::ofstream out(file, std::ios::binary);
  if (byteOrderMark) out << "\xEF\xBB\xBF";
  out << "#EXTM3U" << lineEnd;
  for (int i = 0; i < kEntries; ++i) {
    const PlaylistTrack& track = tracks[static_cast<std::size_t>(i)];
    if (i % 3 == 0) out << "#EXTINF:" << 180 + i % 120 << ",Artist " << i % 97 << " - " << track.title << lineEnd;
    out << EntryText(track, i, musicFolder) << lineEnd;
  }
  return static_cast<bool>(out);
}

// The Open command with one playlist chosen, up to the filled play queue.
double TimeOpenQueue(const std::vector<std::string>& chosen, const std::vector<std::string>& expected) {
  const auto start = std::chrono::steady_clock::now();
  harkwell::OpenQueue built = harkwell::BuildOpenQueue(chosen, true);
  harkwell::PlayQueue queue;
  queue.entries = std::move(built.entries);
  queue.current = -1;
  const double ms = MsSince(start);
  return queue.entries == expected && built.startIndex == 0 ? ms : -1;
}

// The floor: the same lines read with getline, comments skipped, relative
// entries joined to the folder, one stat() each.
double TimeReadAndStat(const fs::path& playlist, const std::string& musicFolder) {
  const auto start = std::chrono::steady_clock::now();
  std::ifstream in(playlist, std::ios::binary);
  std::string line;
  int found = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const std::string path = line.front() == '/' ? line : musicFolder + line;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) ++found;
  }
  const double ms = MsSince(start);
  return found > 0 ? ms : -1;
}

struct PlaylistCase {
  const char* label;
  fs::path file;
  std::vector<double> queueMs;
  std::vector<double> floorMs;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  harkwell::bench::NoteUnoptimisedBuild();
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
                        "/harkwell-m3u-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const std::string musicFolder = (root / "Music").string() + "/";
  const std::vector<PlaylistTrack> tracks = LibraryTracks();
  std::vector<PlaylistCase> cases = {{"UTF-8 with BOM, LF (.m3u8):", root / "Music" / "with-bom.m3u8", {}, {}},
                                     {"UTF-8 without BOM, CRLF (.m3u):", root / "Music" / "without-bom.m3u", {}, {}}};
  bool ready = CreateLibrary(root / "Music", tracks) &&
               WritePlaylist(cases[0].file, tracks, musicFolder, true, "\n") &&
               WritePlaylist(cases[1].file, tracks, musicFolder, false, "\r\n");

  std::vector<std::string> expected;
  for (const PlaylistTrack& track : tracks) expected.push_back(musicFolder + track.relative);
  for (PlaylistCase& item : cases) {  // warm the cache, check the result once
    ready = ready && TimeOpenQueue({item.file.string()}, expected) >= 0;
  }
  for (int run = 0; run < runs && ready; ++run) {
    for (PlaylistCase& item : cases) {
      item.queueMs.push_back(TimeOpenQueue({item.file.string()}, expected));
      item.floorMs.push_back(TimeReadAndStat(item.file, musicFolder));
      ready = item.queueMs.back() >= 0 && item.floorMs.back() >= 0;
    }
  }
  std::error_code error;
  fs::remove_all(root, error);
  if (!ready) {
    std::fprintf(stderr, "could not build the playlists, or the queue differs from the playlist's entries\n");
    return 1;
  }

  std::printf("%d entries (half relative, half absolute; #EXTINF before every third), files present; "
              "%d runs each, alternating\n", kEntries, runs);
  for (const PlaylistCase& item : cases) {
    const auto queued = harkwell::bench::Summarize(item.queueMs);
    std::printf("%s\n", item.label);
    harkwell::bench::PrintRuns("  read and queued (BuildOpenQueue):", queued);
    harkwell::bench::PrintRuns("  getline + one stat() per entry (floor):", harkwell::bench::Summarize(item.floorMs));
    std::printf("  budget %.0f ms: %s\n", kBudgetMs,
                queued.worstMs < kBudgetMs ? "within, worst run included"
                : queued.medianMs < kBudgetMs ? "median within, worst run over"
                                              : "OVER BUDGET");
  }
  return 0;
}
