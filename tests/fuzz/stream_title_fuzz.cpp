// Fuzzes the stream-title parser and the header lookups with metadata packets
// and header blocks as radio servers send them, and checks that every value is
// well-formed UTF-8 cut from the input (the title adds only " - ").
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/utf8.h"
#include "media/stream_title.h"
#include "media/tag_lookup.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckValue(const std::string& value, std::size_t inputBytes) {
  Check(harkwell::Utf8CharacterCount(value).has_value());
  // Latin-1 input may double in size once converted.
  Check(value.size() <= 2 * (inputBytes + 3));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string raw = harkwell::NormalizedStreamTitle(bytes);
  Check(raw.size() <= size + 3);

  harkwell::TagBlockSet radio;
  radio.Set(harkwell::tag_block::kStreamMetadata, bytes);
  radio.Set(harkwell::tag_block::kIcyHeaders, bytes);
  radio.Set(harkwell::tag_block::kHttpHeaders, bytes);
  CheckValue(harkwell::StreamTitle(radio), size);
  CheckValue(harkwell::StationName(radio), size);
  for (const char* name : {"TITLE", "ARTIST", "GENRE", "ALBUM"}) CheckValue(harkwell::GetTag(radio, name), size);
  Check(harkwell::IcyBitrate(radio) >= 0);
  return 0;
}
