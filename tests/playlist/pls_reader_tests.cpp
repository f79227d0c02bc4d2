// The PLS reader: the File keys of the [playlist] section up to the first gap,
// INI-style names, value limits and decoding.
#include "playlist/pls_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "playlist/playlist_file.h"
#include "playlist/playlist_test_files.h"

namespace harkwell {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;
using testing::Touch;
using testing::WriteBytes;

// Wraps the bytes in a stream so each case runs ParsePlsEntries without touching the disk.
std::vector<std::string> ValuesOf(const std::string& bytes) {
  std::istringstream in(bytes);
  return ParsePlsEntries(in);
}

TEST(PlsReader, KeysSectionsAndGaps) {
  // Only the first [playlist] section counts, and section and key names ignore case and
  // surrounding blanks. File1 upward is read in number order and stops at the first missing or
  // empty number. "File01" is a different key, and keys before any section are ignored.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"gap after 2", "[playlist]\nFile1=a.mp3\nTitle1=A\nFile2=b.mp3\nFile4=d.mp3\nNumberOfEntries=3\n",
       {"a.mp3", "b.mp3"}},
      {"order is by number", "[playlist]\nFile2=b.mp3\nFile1=a.mp3\n", {"a.mp3", "b.mp3"}},
      {"empty value is a gap", "[playlist]\nFile1=a.mp3\nFile2=\nFile3=c.mp3\n", {"a.mp3"}},
      {"no File1", "[playlist]\nFile2=b.mp3\n", {}},
      {"names ignore case, blanks trimmed", "\xEF\xBB\xBF[ PlayList ]\r\n  fILE1 =  a b.mp3 \r\n", {"a b.mp3"}},
      {"first occurrence wins", "[playlist]\nFile1=a.mp3\nFile1=z.mp3\n", {"a.mp3"}},
      {"first playlist section only", "[playlist]\nFile1=a.mp3\n[other]\nFile2=x.mp3\n[playlist]\nFile2=b.mp3\n",
       {"a.mp3"}},
      {"other sections ignored", "[other]\nFile1=x.mp3\n[playlist]\nFile1=a.mp3\n", {"a.mp3"}},
      {"keys outside any section", "File1=x.mp3\n", {}},
      {"leading zero is another key", "[playlist]\nFile01=x.mp3\nFile1=a.mp3\n", {"a.mp3"}},
      {"comments", "[playlist]\n;File1=x.mp3\n#File1=y.mp3\nFile1=a.mp3\n", {"a.mp3"}},
      {"quotes removed", "[playlist]\nFile1=\"a b.mp3\"\nFile2='c.mp3'\nFile3=\"d.mp3\n",
       {"a b.mp3", "c.mp3", "\"d.mp3"}},
      {"windows-1252 value", "[playlist]\nFile1=caf\xE9.mp3\nFile2=caf\xC3\xA9.mp3\n",
       {"caf\xC3\xA9.mp3", "caf\xC3\xA9.mp3"}},
      {"undecodable value skipped, no gap", "[playlist]\nFile1=a\x81.mp3\nFile2=b.mp3\n", {"b.mp3"}},
      {"NUL cuts the value", std::string("[playlist]\nFile1=a.mp3\0x\nFile2=\0\n", 32), {"a.mp3"}},
      {"value with '='", "[playlist]\nFile1=http://h/s?a=1\n", {"http://h/s?a=1"}},
      {"not a playlist", "garbage\n\n[[\n]\n=\n", {}},
  };
  // The case name is streamed so a failure shows which case broke.
  for (const auto& c : cases) EXPECT_EQ(ValuesOf(c.bytes), c.expected) << c.name;
}

// 1001 consecutive keys give 1000 values ending with "1000.mp3", so the list stops at a count and
// not at a gap.
TEST(PlsReader, ReadsAtMostAThousandEntries) {
  std::string bytes = "[playlist]\n";
  for (int i = 1; i <= 1001; ++i) bytes += "File" + std::to_string(i) + "=" + std::to_string(i) + ".mp3\n";
  const auto values = ValuesOf(bytes);
  ASSERT_EQ(values.size(), 1000u);
  EXPECT_EQ(values.back(), "1000.mp3");
}

// File1 holds 5000 two-byte characters and is cut to kMaxPlsValueCharacters characters, twice that
// many bytes, so the cut counts characters. File2 is a 10 MiB line (10 * 1024 * 1024 bytes) cut to
// the same character limit. File3 after it is still read.
TEST(PlsReader, ValueIsCutToItsBufferAndEndlessLinesAreBounded) {
  const std::string accented = "\xC3\xA9";
  std::string value;
  for (int i = 0; i < 5000; ++i) value += accented;
  std::string bytes = "[playlist]\nFile1=" + value + "\nFile2=" + std::string(10 * 1024 * 1024, 'z') + "\nFile3=c.mp3\n";
  const auto values = ValuesOf(bytes);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].size(), kMaxPlsValueCharacters * accented.size());
  EXPECT_EQ(values[1], std::string(kMaxPlsValueCharacters, 'z'));
  EXPECT_EQ(values[2], "c.mp3");
}

// ReadPlaylistFile picks the PLS reader for an upper-case ".PLS" name with CRLF lines. Relative
// entries resolve against the playlist's folder radio/: "album" expands to its file, and the
// backslash entry stays as written because its slash form does not exist.
TEST(PlsReader, ResolvesEntriesLikeM3u) {
  TempFolder folder;
  Touch(folder / "radio/album/01.mp3");
  const std::string playlist = folder / "radio/list.PLS";
  WriteBytes(playlist,
             "[playlist]\r\nNumberOfEntries=4\r\nFile1=https://stream.example/a\r\nFile2=album\r\n"
             "File3=sub\\x.mp3\r\nFile4=/abs/y.ogg\r\nVersion=2\r\n");
  EXPECT_THAT(ReadPlaylistFile(playlist), ElementsAre("https://stream.example/a", folder / "radio/album/01.mp3",
                                                      folder / "radio/sub\\x.mp3", "/abs/y.ogg"));
  // A playlist that does not exist reads as an empty list.
  EXPECT_THAT(ReadPls(folder / "radio/missing.pls"), ElementsAre());
}

}  // namespace
}  // namespace harkwell
