// Cleaning a typed preset name so it can name an INI section and sit in the
// preset list without changing the file's structure.
#include "audio/cycle/preset_name.h"

namespace harkwell::audio {

namespace {
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// The byte length of the first `limit` characters of UTF-8 `text`.
std::size_t PrefixBytes(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(text[i])) continue;
    if (characters == limit) return i;
    ++characters;
  }
  return text.size();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string SanitizePresetName(std::string_view typed) {
  std::string_view name = typed.substr(0, PrefixBytes(typed, kPresetNameMaxCharacters));
  while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  std::string result(name);
  for (char& c : result) {
    if (c == '\n' || c == '\r' || c == '=' || c == '[' || c == ']') c = '_';
  }
  return result;
}

}  // namespace harkwell::audio
