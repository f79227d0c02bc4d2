// Text helpers shared by the tag parsers.
#include "media/tag_text.h"

namespace harkwell {
namespace {

// Only A to Z are lowered; bytes above 127 pass unchanged, so non-ASCII letters must match
// exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (LowerAscii(left[i]) != LowerAscii(right[i])) return false;
  }
  return true;
}

// Removes only ' ', not tabs or other whitespace; an all-space text becomes empty.
std::string_view TrimTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace harkwell
