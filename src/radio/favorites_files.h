// Radio favourites to and from playlist files: import reads M3U, M3U8 and PLS
// files written by any program; export writes an M3U that other players read.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/library_database.h"

namespace harkwell {

struct FavoriteEntry {
  std::string name;
  std::string url;

  bool operator==(const FavoriteEntry&) const = default;
};

// The http and https stations of an M3U or M3U8 playlist: each URL line is
// named by the "#EXTINF:" line before it (the text after its first comma),
// else by the URL itself; any other line in between drops that title. An HLS
// playlist ("#EXT-X-" lines) lists segments, not stations, and gives none.
std::vector<FavoriteEntry> ParseFavoritesM3u(std::istream& in);

// The http and https "FileN" values of a PLS playlist (up to the first gap),
// named by their "TitleN", else by the URL.
std::vector<FavoriteEntry> ParseFavoritesPls(std::istream& in);

// By the file's extension: ".pls" (any letter case) as PLS, anything else as
// M3U. Nothing when the file cannot be opened.
std::optional<std::vector<FavoriteEntry>> ReadFavoritesPlaylist(const std::filesystem::path& path);

// The bytes of an export: a UTF-8 byte-order mark, "#EXTM3U", then an
// "#EXTINF:-1,<name>" line and the URL line per favourite, every line ended
// by CR LF. Line breaks inside a name or URL are written as spaces, so each
// favourite stays exactly two lines.
std::string FavoritesExportBytes(const std::vector<RadioFavoriteRow>& favorites);

// Writes the export to `path` (replacing it whole); false on failure.
bool WriteFavoritesExport(const std::filesystem::path& path, const std::vector<RadioFavoriteRow>& favorites);

}  // namespace harkwell
