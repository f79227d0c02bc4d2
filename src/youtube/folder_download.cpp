// Downloads into the Downloads folder through a ".part" name.
#include "youtube/folder_download.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "support/utf8.h"
#include "youtube/youtube_folders.h"
#include "youtube/youtube_links.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// The cut limits for DownloadFileName: at most 150 characters, and never more than kNameBytes
// bytes, whichever limit is reached first.
constexpr std::size_t kNameCharacters = 150;
// NAME_MAX is 255 bytes; room is left for " (99)" and the extension.
constexpr std::size_t kNameBytes = 200;
// These are tried in this order after the run, and the first staged file found with one of them is
// the one saved.
constexpr std::array<std::string_view, 6> kAudioExtensions = {".m4a", ".mp4", ".aac", ".mp3", ".webm", ".opus"};

bool IsBlank(char character) { return character == ' ' || character == '\t'; }

// A name for the files of one download no other download shares.
std::string StagingStem(std::string_view id) {
  // The counter is shared by every thread, and the atomic increment gives each call its own
  // number, so two downloads of one id in this process still get different stems.
  static std::atomic<unsigned> counter{0};
  return "yt-" + std::string(id) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
}

void RemoveStaged(const fs::path& folder, const std::string& stem) {
  std::error_code error;
  // Files are matched by name prefix, so every file yt-dlp made from the stem goes, whatever it
  // appended. The walk stops at the first iteration error.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().starts_with(stem)) {
      std::error_code removeError;
      fs::remove(entry->path(), removeError);
    }
  }
}

// Moves `from` to `to` only when nothing is at `to`; false when something is.
bool MoveWithoutReplacing(const fs::path& from, const fs::path& to) {
  // With RENAME_NOREPLACE the rename fails with EEXIST instead of overwriting, so the check and
  // the move are one step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // File systems without that rename: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  std::error_code error;
  if (fs::exists(to, error)) return false;
  fs::rename(from, to, error);
  return !error;
}

}  // namespace

std::string DownloadFileName(std::string_view title) {
  std::string name;
  for (char character : title) {
    const auto byte = static_cast<unsigned char>(character);
    // Control bytes are dropped, not replaced. Bytes of 0x80 and up pass, so the letters of a
    // UTF-8 title stay.
    if (byte < 0x20 || byte == 0x7f) continue;
    name.push_back(std::string_view("\"*/:<>?\\|").find(character) == std::string_view::npos ? character : ' ');
  }
  // Leading blanks and dots go, so the name is never hidden and never "." or "..". For example, "
  // ..a/b:c" becomes "a b c".
  std::size_t start = 0;
  while (start < name.size() && (IsBlank(name[start]) || name[start] == '.')) ++start;
  name.erase(0, start);
  // Whole characters only: a cut never splits a UTF-8 sequence.
  std::size_t bytes = 0, characters = 0;
  while (bytes < name.size() && characters < kNameCharacters) {
    // Each step takes at least one byte, so the loop advances even when the length comes back as
    // 0. With 3-byte characters, 66 fit in 198 bytes; the 67th would make 201, which is over 200,
    // so the cut falls there.
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(std::string_view(name).substr(bytes)), 1);
    if (bytes + length > kNameBytes) break;
    bytes += length;
    ++characters;
  }
  name.resize(bytes);
  while (!name.empty() && IsBlank(name.back())) name.pop_back();
  return name.empty() ? std::string("video") : name;
}

std::optional<std::string> DownloadToFolder(const YtdlpProgram& ytdlp, const fs::path& folder,
                                            std::string_view webBase, const VideoResult& video,
                                            const std::atomic<bool>* cancel) {
  if (!IsUsableId(video.id) || !IsYtdlpAvailable(ytdlp.path) || !EnsureFolder(folder)) return std::nullopt;
  const std::string stem = StagingStem(video.id);
  RunYtdlp(ytdlp, DownloadArguments(DownloadKind::Folder, (folder / (stem + ".%(ext)s")).string(),
                                    WatchUrl(webBase, video.id)),
           std::chrono::milliseconds(0), cancel);
  // Read once after the run. On cancel, every staged file is skipped, and RemoveStaged below
  // deletes them.
  const bool cancelled = cancel != nullptr && cancel->load();
  std::optional<std::string> saved;
  const std::string base = DownloadFileName(video.title);
  for (std::string_view extension : kAudioExtensions) {
    const fs::path staged = folder / (stem + std::string(extension));
    std::error_code error;
    if (cancelled || !fs::is_regular_file(staged, error)) continue;
    // For base "Song" and ".m4a" the names tried are "Song.m4a", then "Song (2).m4a", up to "Song
    // (99).m4a". If all are taken, nothing is saved and the staged file is removed.
    for (int number = 1; number < 100 && !saved; ++number) {
      std::string name = base + (number == 1 ? std::string() : " (" + std::to_string(number) + ")") +
                         std::string(extension);
      if (MoveWithoutReplacing(staged, folder / name)) saved = std::move(name);
    }
    // Only the first staged extension found is tried, even when no free name was found for it.
    break;
  }
  RemoveStaged(folder, stem);
  return saved;
}

}  // namespace harkwell
