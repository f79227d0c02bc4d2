// The program's one UTF-8 encoder, at the edges of each sequence length.
#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace harkwell {
namespace {

TEST(AppendUtf8, EachSequenceLengthAtItsEdges) {
  const struct {
    char32_t codePoint;
    std::string bytes;
  } cases[] = {
      {U'\x7F', "\x7F"},
      {U'\x80', "\xC2\x80"},
      {U'\x7FF', "\xDF\xBF"},
      {U'\x800', "\xE0\xA0\x80"},
      {U'\xFFFD', "\xEF\xBF\xBD"},
      {U'\x10000', "\xF0\x90\x80\x80"},
      {U'\x10FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& item : cases) {
    std::string out = "a";
    AppendUtf8(out, item.codePoint);
    EXPECT_EQ(out, "a" + item.bytes) << static_cast<unsigned>(item.codePoint);
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

}  // namespace
}  // namespace harkwell
