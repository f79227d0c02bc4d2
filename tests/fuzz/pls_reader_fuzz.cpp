// Fuzzes the PLS reader with arbitrary file contents and checks its promises:
// at most 1,000 values, each non-empty valid UTF-8 within the value buffer and
// free of NUL bytes. File URIs found in values are decoded as well.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "playlist/playlist_entry.h"
#include "playlist/pls_reader.h"
#include "playlist/text_decoding.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const auto values = harkwell::ParsePlsEntries(in);
  Check(values.size() <= static_cast<std::size_t>(harkwell::kMaxPlsEntries));
  for (const std::string& value : values) {
    Check(!value.empty() && harkwell::IsValidUtf8(value));
    Check(harkwell::CountCharacters(value) <= harkwell::kMaxPlsValueCharacters);
    Check(value.find('\0') == std::string::npos);
    if (const auto path = harkwell::FileUriToPath(value)) Check(path->find('\0') == std::string::npos);
    Check(!harkwell::LocatePlaylistEntry(value, "/fuzz/").location.empty());
  }
  return 0;
}
