// Stream-title parsing. Packets come from radio servers as they are: every
// search stays inside the text, and a missing closing quote ends the value at
// the end of the text.
#include "media/stream_title.h"

namespace harkwell {
namespace {

constexpr std::string_view kStreamTitle = "StreamTitle";

// The text after the double quotation mark that follows `marker`, up to the
// next double quotation mark (or the end). Nothing when `marker` followed by a
// quotation mark does not occur.
bool QuotedAfter(std::string_view text, std::string_view marker, std::string& value) {
  std::string quotedMarker = std::string(marker) + '"';
  std::size_t found = text.find(quotedMarker);
  if (found == std::string_view::npos) return false;
  std::string_view rest = text.substr(found + quotedMarker.size());
  value = std::string(rest.substr(0, rest.find('"')));
  return true;
}

}  // namespace

std::string StreamTitleValue(std::string_view metadata) {
  std::string singleQuoted = std::string(kStreamTitle) + "='";
  if (std::size_t found = metadata.find(singleQuoted); found != std::string_view::npos) {
    std::string_view rest = metadata.substr(found + singleQuoted.size());
    std::size_t end = rest.find("';");
    if (end != std::string_view::npos) return std::string(rest.substr(0, end));
    rest = rest.substr(0, rest.find('\0'));
    if (!rest.empty() && rest.back() == '\'') rest.remove_suffix(1);
    return std::string(rest);
  }
  std::string value;
  QuotedAfter(metadata, std::string(kStreamTitle) + "=", value);
  return value;
}

ArtistAndTitle SplitStreamTitle(std::string_view value) {
  ArtistAndTitle result;
  constexpr std::string_view kTextField = " - text=\"";
  if (std::size_t found = value.find(kTextField); found != std::string_view::npos) {
    result.artist = std::string(value.substr(0, found));
    std::string_view rest = value.substr(found + kTextField.size());
    result.title = std::string(rest.substr(0, rest.find('"')));
  } else if (QuotedAfter(value, "title=", result.title)) {
    QuotedAfter(value, "artist=", result.artist);
  }
  if (result.artist.empty() && result.title.empty()) {
    std::size_t dash = value.find(" - ");
    if (dash != std::string_view::npos) {
      result.artist = std::string(value.substr(0, dash));
      result.title = std::string(value.substr(dash + 3));
    } else {
      result.title = std::string(value);
    }
  }
  return result;
}

std::string JoinArtistAndTitle(std::string_view artist, std::string_view title) {
  if (!artist.empty() && !title.empty()) return std::string(artist) + " - " + std::string(title);
  return std::string(artist.empty() ? title : artist);
}

std::string NormalizedStreamTitle(std::string_view metadata) {
  ArtistAndTitle parts = SplitStreamTitle(StreamTitleValue(metadata));
  return JoinArtistAndTitle(parts.artist, parts.title);
}

}  // namespace harkwell
