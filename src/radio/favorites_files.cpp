// Import and export of radio favourites over the playlist readers.
#include "radio/favorites_files.h"

#include <fstream>

#include "playlist/m3u_reader.h"
#include "playlist/playlist_file.h"
#include "playlist/pls_reader.h"
#include "radio/url_text.h"
#include "settings/atomic_file.h"

namespace harkwell {
namespace {

// Only spaces and tabs are stripped, and only from the front; trailing blanks stay in the title.
std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

std::string LowerExtension(const std::filesystem::path& path) {
  // extension() includes the dot, so "Radio.PLS" gives ".pls". Only ASCII letters are lowered,
  // byte by byte.
  std::string extension = path.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// A name or URL as one export line: a line break inside would start a bogus entry.
std::string WithoutLineBreaks(std::string text) {
  for (char& c : text) {
    // Each break becomes one space, so "A\r\nB" becomes "A  B" with two spaces, rather than being
    // collapsed.
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

std::vector<FavoriteEntry> ParseFavoritesM3u(std::istream& in) {
  std::vector<FavoriteEntry> entries;
  std::string pendingTitle;
  bool hls = false;
  // pendingTitle carries an #EXTINF title forward to the next line. Once an HLS line sets `hls`,
  // every later line is ignored.
  ForEachM3uLine(in, [&](std::string_view line) {
    if (hls) return;
    // This prefix test is case-sensitive, unlike the #EXTINF test below.
    if (line.starts_with("#EXT-X-")) {
      hls = true;
      return;
    }
    if (StartsWithIgnoringAsciiCase(line, "#extinf:")) {
      const std::size_t comma = line.find(',');
      // The title is everything after the first comma, so "#EXTINF:-1,Jazz, Live" gives "Jazz,
      // Live". An #EXTINF line without a comma keeps any earlier pending title.
      if (comma != std::string_view::npos) pendingTitle = std::string(WithoutLeadingBlanks(line.substr(comma + 1)));
      return;
    }
    // Other comment lines return before the clear below, so a title survives them. Only a
    // non-comment line ends the pending title, whether or not it is an http URL.
    if (line.front() == '#') return;
    if (IsHttpUrl(line)) {
      entries.push_back({pendingTitle.empty() ? std::string(line) : std::move(pendingTitle), std::string(line)});
    }
    pendingTitle.clear();
  });
  // Stations read before the first "#EXT-X-" line are discarded as well.
  if (hls) entries.clear();
  return entries;
}

std::vector<FavoriteEntry> ParseFavoritesPls(std::istream& in) {
  std::vector<FavoriteEntry> entries;
  for (PlsItem& item : ParsePlsItems(in)) {
    // Entries whose file is not an http or https URL are skipped along with their titles.
    if (!IsHttpUrl(item.file)) continue;
    std::string name = item.title.empty() ? item.file : std::move(item.title);
    entries.push_back({std::move(name), std::move(item.file)});
  }
  return entries;
}

std::optional<std::vector<FavoriteEntry>> ReadFavoritesPlaylist(const std::filesystem::path& path) {
  std::ifstream in;
  // Only a failed open gives nullopt; an opened file with no stations gives an engaged empty list.
  if (!OpenPlaylistForReading(path.string(), in)) return std::nullopt;
  return LowerExtension(path) == ".pls" ? ParseFavoritesPls(in) : ParseFavoritesM3u(in);
}

std::string FavoritesExportBytes(const std::vector<RadioFavoriteRow>& favorites) {
  std::string bytes = "\xEF\xBB\xBF#EXTM3U\r\n";
  for (const RadioFavoriteRow& favorite : favorites) {
    bytes += "#EXTINF:-1," + WithoutLineBreaks(favorite.name) + "\r\n";
    bytes += WithoutLineBreaks(favorite.url) + "\r\n";
  }
  return bytes;
}

bool WriteFavoritesExport(const std::filesystem::path& path, const std::vector<RadioFavoriteRow>& favorites) {
  return WriteFileAtomically(path, FavoritesExportBytes(favorites), NewFileAccess::Shared);
}

}  // namespace harkwell
