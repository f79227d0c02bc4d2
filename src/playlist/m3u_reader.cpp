// Reads M3U files a buffer-sized line at a time, so a file of any size or with
// endless lines is read in bounded memory.
#include "playlist/m3u_reader.h"

#include <algorithm>
#include <fstream>

#include "playlist/playlist_entry.h"
#include "playlist/playlist_file.h"
#include "playlist/text_decoding.h"

namespace harkwell {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Bytes read ahead (the start of a file without a byte-order mark) come first,
// then the stream.
class LineSource {
 public:
  explicit LineSource(std::streambuf& input) : input_(input) {
    char start[3] = {};
    const std::streamsize got = input_.sgetn(start, 3);
    pending_.assign(start, static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    if (pending_ == kUtf8Bom) pending_.clear();
  }

  // The next line as a fixed buffer would receive it: through its '\n', or
  // the buffer's capacity minus the terminator. False at the end of the input.
  bool ReadBufferLine(std::string& line) {
    line.clear();
    while (line.size() + 1 < kM3uLineBufferBytes) {
      char c = 0;
      if (!Next(c)) break;
      line += c;
      if (c == '\n') break;
    }
    return !line.empty();
  }

 private:
  bool Next(char& c) {
    if (pendingOffset_ < pending_.size()) {
      c = pending_[pendingOffset_++];
      return true;
    }
    const auto next = input_.sbumpc();
    if (next == std::char_traits<char>::eof()) return false;
    c = std::char_traits<char>::to_char_type(next);
    return true;
  }

  std::streambuf& input_;
  std::string pending_;
  std::size_t pendingOffset_ = 0;
};

std::string_view TrimLine(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && std::string_view(" \t\r\n").find(line.back()) != std::string_view::npos) {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

void ForEachM3uLine(std::istream& in, const std::function<void(std::string_view)>& onLine) {
  std::streambuf* input = in.rdbuf();
  if (input == nullptr) return;
  LineSource source(*input);
  std::string line;
  line.reserve(kM3uLineBufferBytes);
  while (source.ReadBufferLine(line)) {
    const std::string_view trimmed = TrimLine(line);
    if (trimmed.empty()) continue;
    if (const auto decoded = DecodePlaylistText(trimmed)) onLine(*decoded);
  }
}

void ParseM3uEntries(std::istream& in, const std::function<void(std::string_view)>& onEntry) {
  ForEachM3uLine(in, [&](std::string_view line) {
    if (line.front() != '#') onEntry(line);
  });
}

std::vector<std::string> ReadM3u(std::string_view path) {
  std::vector<std::string> list;
  std::ifstream in;
  if (!OpenPlaylistForReading(path, in)) return list;
  const std::string folder = PlaylistFolderOf(path);
  ParseM3uEntries(in, [&](std::string_view entry) { ResolvePlaylistEntry(entry, folder, list); });
  return list;
}

}  // namespace harkwell
