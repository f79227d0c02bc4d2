// Fuzzes the M3U reader with arbitrary file contents and checks what it
// promises about every entry: valid UTF-8, trimmed, no comment, no NUL byte,
// no longer than one buffered line. Entries are located without touching
// the file system, so a fuzzed "/" never starts a scan of the whole disk.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "playlist/m3u_reader.h"
#include "playlist/playlist_entry.h"
#include "playlist/text_decoding.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  harkwell::ParseM3uEntries(in, [](std::string_view entry) {
    Check(!entry.empty() && harkwell::IsValidUtf8(entry));
    Check(entry.front() != '#' && entry.front() != ' ' && entry.front() != '\t');
    Check(entry.find('\0') == std::string_view::npos);
    // Windows-1252 turns one byte into at most three.
    Check(entry.size() <= 3 * (harkwell::kM3uLineBufferBytes - 1));
    const harkwell::EntryLocation location = harkwell::LocatePlaylistEntry(entry, "/fuzz/");
    Check(!location.location.empty());
    if (location.alternative) Check(location.alternative->size() == location.location.size());
  });
  return 0;
}
