// Entry classification (URL, absolute, Windows drive path, relative) and the
// folder expansion of entries that name a folder.
#include "playlist/playlist_entry.h"

#include <sys/stat.h>

#include <algorithm>

#include "playlist/folder_scan.h"

namespace harkwell {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsUrl(std::string_view text) {
  return StartsWithIgnoringCase(text, "http://") || StartsWithIgnoringCase(text, "https://") ||
         StartsWithIgnoringCase(text, "ftp://");
}

std::size_t Utf8LeadLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// "C:\Music\a.mp3" written on Windows: at least three characters and the
// second one a colon. Kept as text; it names nothing on this system.
bool IsDriveLetterPath(std::string_view text) {
  if (text.empty()) return false;
  const std::size_t first = Utf8LeadLength(static_cast<unsigned char>(text[0]));
  return text.size() > first && text[first] == ':' && text.size() >= first + 2;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A NUL byte would cut the name short in the system call and ask about
// another file than the one the entry names.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Plain stat() calls: a playlist of ten thousand entries asks ten thousand
// times, and a std::filesystem::path would split each name into components first.
bool Exists(const std::string& path) {
  struct stat info {};
  return !HasNul(path) && ::stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !HasNul(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string PlaylistFolderOf(std::string_view playlistPath) {
  const std::size_t slash = playlistPath.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(playlistPath.substr(0, slash + 1));
}

std::optional<std::string> FileUriToPath(std::string_view uri) {
  if (!StartsWithIgnoringCase(uri, "file://")) return std::nullopt;
  std::string_view rest = uri.substr(7);
  if (StartsWithIgnoringCase(rest, "localhost/")) rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = HexValue(rest[i + 1]);
    const int low = HexValue(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

EntryLocation LocatePlaylistEntry(std::string_view text, std::string_view playlistFolder) {
  EntryLocation result;
  if (text.empty()) return result;
  if (IsUrl(text) || IsDriveLetterPath(text) || text.front() == '/') {
    result.location = std::string(text);
    return result;
  }
  if (const auto local = FileUriToPath(text)) {
    result.location = *local;
    return result;
  }
  result.location = std::string(playlistFolder) + std::string(text);
  if (text.find('\\') != std::string_view::npos) {
    std::string alternative = result.location;
    std::replace(alternative.begin() + static_cast<std::ptrdiff_t>(playlistFolder.size()), alternative.end(), '\\',
                 '/');
    result.alternative = std::move(alternative);
  }
  return result;
}

void ResolvePlaylistEntry(std::string_view text, std::string_view playlistFolder, std::vector<std::string>& list) {
  if (text.empty()) return;
  EntryLocation entry = LocatePlaylistEntry(text, playlistFolder);
  // A URL or a Windows drive path is never looked up here: the drive path
  // would otherwise be taken relative to the working folder.
  if (IsUrl(text) || IsDriveLetterPath(text)) {
    list.push_back(std::move(entry.location));
    return;
  }
  if (entry.alternative && Exists(*entry.alternative)) entry.location = std::move(*entry.alternative);
  if (IsFolder(entry.location)) {
    ScanFolder(entry.location, list, 0);
  } else {
    list.push_back(std::move(entry.location));
  }
}

}  // namespace harkwell
