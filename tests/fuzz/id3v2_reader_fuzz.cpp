// Fuzzes the ID3v2 frame reader with whole tags as a file or server could
// hand them over, for a text frame and for COMM, and checks its promises:
// well-formed UTF-8 without a zero byte, never more than a few times the
// bytes it was given. The ID3v1 reader gets the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/utf8.h"
#include "media/id3v1_reader.h"
#include "media/id3v2_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckText(const std::string& text, std::size_t inputBytes) {
  Check(harkwell::Utf8CharacterCount(text).has_value());
  Check(text.find('\0') == std::string::npos);
  // A byte becomes at most two (Latin-1), a 16-bit unit at most three.
  Check(text.size() <= 2 * inputBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string tag(reinterpret_cast<const char*>(data), size);
  for (const char* frame : {"TIT2", "COMM", "TDRC"}) CheckText(harkwell::ReadId3v2FrameText(tag, frame), size);
  harkwell::Id3v1Fields fields = harkwell::ReadId3v1(tag);
  for (const std::string* text : {&fields.title, &fields.artist, &fields.album, &fields.year, &fields.comment}) {
    Check(harkwell::Utf8CharacterCount(*text).has_value() && text->size() <= 60);
  }
  return 0;
}
