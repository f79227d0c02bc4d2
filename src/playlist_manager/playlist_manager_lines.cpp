// Line texts of the playlist manager's list, made safe for display: the list
// shows exactly one readable line per entry whatever bytes a file name holds.
#include "playlist_manager/playlist_manager_lines.h"

#include "support/file_name.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Appends at most `room` characters of `text`.
void AppendDisplayText(std::string& line, std::string_view text, std::size_t room) {
  while (!text.empty() && room > 0) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      line += kReplacementCharacter;
      text.remove_prefix(1);
    } else if (length == 1 && (static_cast<unsigned char>(text.front()) < 0x20 || text.front() == 0x7F)) {
      line += ' ';
      text.remove_prefix(1);
    } else {
      line += text.substr(0, length);
      text.remove_prefix(length);
    }
    --room;
  }
}

}  // namespace

std::string_view LocationDisplayName(std::string_view location) {
  const std::string_view name = FileNamePart(location);
  return name.empty() ? location : name;
}

std::string PlaylistManagerLine(int index, std::string_view location) {
  std::string line = std::to_string(index + 1) + ". ";
  const std::size_t room = kPlaylistManagerLineMaxCharacters - line.size();
  AppendDisplayText(line, LocationDisplayName(location), room);
  return line;
}

std::vector<std::string> PlaylistManagerLines(const std::vector<std::string>& locations) {
  std::vector<std::string> lines;
  lines.reserve(locations.size());
  for (std::size_t i = 0; i < locations.size(); ++i) {
    lines.push_back(PlaylistManagerLine(static_cast<int>(i), locations[i]));
  }
  return lines;
}

}  // namespace harkwell
