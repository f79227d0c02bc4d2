// Add Folder's cost (the recursive scan plus the sort of the whole result) over
// a generated 50,000-file tree, beside `find TREE -type f` on the same tree,
// run alternately with a warm cache. Budget: at most 1.5 times find's median.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "playlist/folder_scan.h"
#include "run_timing.h"

// Gives posix_spawnp this process's environment to pass on to find.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using harkwell::bench::MsSince;

// The tree: 1,000 files at the top, 25 artist folders of 40 files, each with 8
// album folders of 40 files, each with 2 disc folders of 100 files. Every fifth
// file is audio by extension.
constexpr int kTopFiles = 1000;
constexpr int kArtists = 25;
constexpr int kArtistFiles = 40;
constexpr int kAlbumsPerArtist = 8;
constexpr int kAlbumFiles = 40;
constexpr int kDiscsPerAlbum = 2;
constexpr int kDiscFiles = 100;
// 25 × (40 + 8 × (40 + 2 × 100)) = 25 × 1960 = 49,000, plus 1,000 at the top.
constexpr int kTotalFiles =
    kTopFiles + kArtists * (kArtistFiles + kAlbumsPerArtist * (kAlbumFiles + kDiscsPerAlbum * kDiscFiles));
static_assert(kTotalFiles == 50'000);
// Files are numbered 0 to 49,999 and every multiple of five is audio, giving 10,000.
constexpr int kAudioFiles = kTotalFiles / 5;
constexpr double kBudgetRatio = 1.5;
constexpr int kDefaultRuns = 15;
// Written beside the tree once it is complete, so a half-made tree is rebuilt.
constexpr std::string_view kTreeStamp = "harkwell add-folder tree v1: 50000 files";

// TimeScan accepts a run only if the scan counts exactly kAudioFiles, so every one of these
// extensions, including ".MP3" and ".m4b", must be recognised as audio.
constexpr std::array<const char*, 8> kAudioExtensions = {".mp3", ".flac", ".ogg", ".m4a",
                                                         ".opus", ".MP3", ".wav", ".m4b"};
// None of these may be counted as audio, including the video containers.
constexpr std::array<const char*, 10> kOtherExtensions = {".jpg", ".txt", ".cue", ".log", ".nfo",
                                                          ".png", ".lrc", ".m3u", ".mp4", ".mkv"};
constexpr std::array<const char*, 4> kTitles = {"Track", "Chanson Café", "Überleitung", "interlude"};

// The number runs across the whole tree, so extensions and titles cycle over the global order
// rather than restarting in each folder.
class TreeWriter {
 public:
  // Adds `count` empty files to `folder`, continuing the tree's numbering.
  bool AddFiles(const fs::path& folder, int count) {
    for (int i = 0; i < count; ++i, ++fileNumber_) {
      const auto number = static_cast<std::size_t>(fileNumber_);
      // Audio picks number / 5 % 8, so successive audio files cycle through all eight extensions:
      // file 0 gets ".mp3", 5 gets ".flac", 35 gets ".m4b" and 40 gets ".mp3" again.
      const char* extension = number % 5 == 0 ? kAudioExtensions[number / 5 % kAudioExtensions.size()]
                                              : kOtherExtensions[number % kOtherExtensions.size()];
      // Five-digit zero padding: 42 becomes "100042" and then "00042". With 42 % 4 = 2 and 42 % 10
      // = 2, the result is "00042 Überleitung.cue".
      const std::string name =
          std::to_string(100000 + fileNumber_).substr(1) + " " + kTitles[number % kTitles.size()] + extension;
      // Every file is created empty; O_TRUNC also empties any file already there.
      const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      ::close(fd);
    }
    return true;
  }

  int FileCount() const { return fileNumber_; }

 private:
  int fileNumber_ = 0;
};

// An existing folder gives no error_code, so it counts as success.
bool MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directory(folder, error);
  return !error;
}

bool GenerateTree(const fs::path& root) {
  TreeWriter writer;
  if (!MakeFolder(root) || !writer.AddFiles(root, kTopFiles)) return false;
  for (int artist = 1; artist <= kArtists; ++artist) {
    const fs::path artistFolder = root / ("Artist " + std::to_string(artist));
    if (!MakeFolder(artistFolder) || !writer.AddFiles(artistFolder, kArtistFiles)) return false;
    for (int album = 1; album <= kAlbumsPerArtist; ++album) {
      const fs::path albumFolder = artistFolder / ("Album " + std::to_string(album) + " (Deluxe)");
      if (!MakeFolder(albumFolder) || !writer.AddFiles(albumFolder, kAlbumFiles)) return false;
      for (int disc = 1; disc <= kDiscsPerAlbum; ++disc) {
        const fs::path discFolder = albumFolder / ("Disc " + std::to_string(disc));
        if (!MakeFolder(discFolder) || !writer.AddFiles(discFolder, kDiscFiles)) return false;
      }
    }
  }
  // True only when exactly 50,000 files were written.
  return writer.FileCount() == kTotalFiles;
}

// The stamp lives beside the root rather than inside it, so it never adds to the scanned file
// count.
fs::path TreeStampOf(const fs::path& root) { return fs::path(root.string() + ".complete"); }

bool TreeIsComplete(const fs::path& root) {
  std::ifstream stamp(TreeStampOf(root), std::ios::binary);
  std::string text;
  std::getline(stamp, text);
  // With no stamp file, getline leaves the text empty and the tree counts as incomplete.
  return text == kTreeStamp && fs::is_directory(root);
}

// Reuses the tree of an earlier run; rebuilds it when it is missing or unfinished.
bool EnsureTree(const fs::path& root) {
  if (TreeIsComplete(root)) return true;
  std::error_code error;
  // The stamp is removed before the tree, so a rebuild that fails partway is redone next time.
  // Errors are ignored because either may already be absent.
  fs::remove(TreeStampOf(root), error);
  fs::remove_all(root, error);
  std::printf("generating %d files under %s ...\n", kTotalFiles, root.c_str());
  if (!GenerateTree(root)) return false;
  // The stamp is written only after GenerateTree succeeds; a failed write makes EnsureTree return
  // false.
  std::ofstream stamp(TreeStampOf(root), std::ios::binary);
  stamp << kTreeStamp << '\n';
  return static_cast<bool>(stamp);
}

fs::path TreeLocation() {
  const char* temporary = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  const fs::path folder = (temporary != nullptr && *temporary != '\0') ? temporary : "/tmp";
  // A fixed name lets later runs reuse the tree.
  return folder / "harkwell-add-folder-tree-50000";
}

// `find ROOT -type f > /dev/null`, timed from the spawn to the exit; -1 on failure.
double TimeFind(const fs::path& root) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // find's output goes to /dev/null, so terminal output is not part of the time.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawnp takes non-const char* arguments, hence these mutable strings.
  std::string program = "find", typeOption = "-type", typeValue = "f", rootText = root.string();
  std::array<char*, 5> arguments = {program.data(), rootText.data(), typeOption.data(), typeValue.data(), nullptr};
  // The clock starts before the spawn, so process start-up is included in find's time.
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "find", &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A wait failure, an abnormal exit or a non-zero status all give -1.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return MsSince(start);
}

// Times `work`, which returns the number of audio files it found; -1 when that
// is not the number the tree holds.
template <typename Work>
double TimeScan(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const std::size_t found = work();
  const double ms = MsSince(start);
  // A wrong count returns -1, which main treats as a failed run.
  return found == static_cast<std::size_t>(kAudioFiles) ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric or non-positive argument still gives at least one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  harkwell::bench::NoteUnoptimisedBuild();
  const fs::path root = TreeLocation();
  if (!EnsureTree(root)) {
    std::fprintf(stderr, "could not build the tree under %s\n", root.c_str());
    return 1;
  }
  const std::string folder = root.string();
  const auto addFolder = [&] { return harkwell::ScanFolderSorted(folder).size(); };
  const auto scanOnly = [&] {
    std::vector<std::string> list;
    // The unsorted scan alone, printed so the sort's share can be seen.
    harkwell::ScanFolder(folder, list, 0);
    return list.size();
  };

  std::vector<double> findMs, addFolderMs, scanOnlyMs;
  // An untimed warm-up of find and Add Folder, so no timed run reads the tree from disk.
  bool failed = TimeFind(root) < 0 || TimeScan(addFolder) < 0;  // warm the cache
  // The three measurements alternate within each run, so drift in cache or load falls on all of
  // them alike. The loop stops at the first failure.
  for (int run = 0; run < runs && !failed; ++run) {
    findMs.push_back(TimeFind(root));
    addFolderMs.push_back(TimeScan(addFolder));
    scanOnlyMs.push_back(TimeScan(scanOnly));
    failed = findMs.back() < 0 || addFolderMs.back() < 0 || scanOnlyMs.back() < 0;
  }
  if (failed) {
    std::fprintf(stderr, "find failed, or the scan did not find the tree's %d audio files\n", kAudioFiles);
    return 1;
  }

  const auto find = harkwell::bench::Summarize(findMs);
  const auto added = harkwell::bench::Summarize(addFolderMs);
  std::printf("tree %s: %d files, %d audio, %d folders; %d runs each, alternating, warm cache\n",
              folder.c_str(), kTotalFiles, kAudioFiles,
              1 + kArtists * (1 + kAlbumsPerArtist * (1 + kDiscsPerAlbum)), runs);
  harkwell::bench::PrintRuns("find TREE -type f >/dev/null (reference):", find);
  harkwell::bench::PrintRuns("Add Folder, ScanFolderSorted:", added);
  harkwell::bench::PrintRuns("  ScanFolder alone, for reference:", harkwell::bench::Summarize(scanOnlyMs));
  // Only the medians are compared. The verdict is printed, but the exit code stays 0 either way.
  const double ratio = added.medianMs / find.medianMs;
  std::printf("Add Folder / find (medians): %.2fx  (budget %.1fx) %s\n", ratio, kBudgetRatio,
              ratio <= kBudgetRatio ? "within budget" : "OVER BUDGET");
  return 0;
}
