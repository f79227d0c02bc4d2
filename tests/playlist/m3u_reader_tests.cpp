// The M3U reader on real files: byte-order mark, line ends, per-line decoding,
// comments, NUL bytes, long lines, huge files, and files that are not files.
#include "playlist/m3u_reader.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "playlist/playlist_file.h"
#include "playlist/playlist_test_files.h"
#include "playlist/text_decoding.h"

namespace harkwell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using testing::Touch;
using testing::WriteBytes;

// Parses bytes held in memory, collecting each entry exactly as the callback receives it, with no
// joining to a folder.
std::vector<std::string> EntriesOf(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::vector<std::string> entries;
  ParseM3uEntries(in, [&](std::string_view entry) { entries.emplace_back(entry); });
  return entries;
}

// A BOM is dropped only at the very start. Each line is decoded on its own: valid UTF-8 stays as
// it is, and anything else is read as Windows-1252, where 0xE9 becomes C3 A9. A line with a byte
// that Windows-1252 leaves undefined is dropped. Only LF ends a line. The explicit length of 20
// keeps the embedded NULs and includes the literal's final NUL, which makes one more empty line.
TEST(M3uReader, EncodingsAndLineEnds) {
  const std::string cafeUtf8 = "caf\xC3\xA9.mp3";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"utf-8 with BOM", "\xEF\xBB\xBF#EXTM3U\ncaf\xC3\xA9.mp3\n", {cafeUtf8}},
      {"utf-8 without BOM", "caf\xC3\xA9.mp3\r\nb.mp3", {cafeUtf8, "b.mp3"}},
      {"windows-1252", "#EXTM3U\r\ncaf\xE9.mp3\r\n\x80uro \x96 dash.mp3\r\n",
       {cafeUtf8, "\xE2\x82\xACuro \xE2\x80\x93 dash.mp3"}},
      {"mixed lines", "caf\xC3\xA9.mp3\ncaf\xE9.mp3\n", {cafeUtf8, cafeUtf8}},
      {"undefined 1252 byte skips the line", "a\x81.mp3\nb.mp3\n", {"b.mp3"}},
      {"overlong utf-8 is not utf-8", "\xC0\xAF.mp3\n", {"\xC3\x80\xC2\xAF.mp3"}},
      {"BOM only at the start", "a.mp3\n\xEF\xBB\xBF" "b.mp3\n", {"a.mp3", "\xEF\xBB\xBF" "b.mp3"}},
      {"blanks, tabs, indented comments", "  \t#EXTINF:12,Title\n\t  a.mp3 \t\r\n   \n\t\n  b c.mp3\n",
       {"a.mp3", "b c.mp3"}},
      {"old Mac CR only is one line", "a.mp3\rb.mp3\r", {"a.mp3\rb.mp3"}},
      {"NUL ends its line", std::string("a.mp3\0junk\n\0\nb.mp3\n", 20), {"a.mp3", "b.mp3"}},
      {"empty file", "", {}},
      {"only a BOM", "\xEF\xBB\xBF", {}},
      {"short file", "\xEF\xBB", {"\xC3\xAF\xC2\xBB"}},
  };
  for (const auto& c : cases) EXPECT_EQ(EntriesOf(c.bytes), c.expected) << c.name;
}

// A line longer than the buffer is split. The first piece holds kM3uLineBufferBytes − 1 bytes, the
// rest of the line comes next as its own entry, and the following line is still read intact.
TEST(M3uReader, LongLineIsCutAtTheBufferAndItsRestReadAsAnotherLine) {
  const std::string longName(5000, 'x');
  const auto entries = EntriesOf(longName + "\nnext.mp3\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], std::string(kM3uLineBufferBytes - 1, 'x'));
  EXPECT_EQ(entries[1], std::string(5000 - (kM3uLineBufferBytes - 1), 'x'));
  EXPECT_EQ(entries[2], "next.mp3");
  // A multi-byte character split by the cut makes both pieces invalid UTF-8:
  // each is then read as Windows-1252 rather than lost.
  const std::string split = std::string(kM3uLineBufferBytes - 2, 'y') + "\xC3\xA9" + "z\n";
  const auto pieces = EntriesOf(split);
  ASSERT_EQ(pieces.size(), 2u);
  // The cut leaves C3 at the end of the first piece and starts the second with A9. Read as
  // Windows-1252, A9 becomes C2 A9 in UTF-8.
  EXPECT_EQ(pieces[1], "\xC2\xA9z");
}

TEST(M3uReader, ResolvesEntriesAgainstThePlaylistFolder) {
  TempFolder folder;
  Touch(folder / "lists/album/01.mp3");
  Touch(folder / "lists/album/02.wav");
  const std::string playlist = folder / "lists/mix.m3u8";
  WriteBytes(playlist,
             "#EXTM3U\n#EXTINF:1,One\nsub/a.mp3\nC:\\Music\\b.mp3\nHTTP://radio.example/live\n"
             "/abs/c.flac\nalbum\nalbum\\01.mp3\nvideo.mkv\n");
  EXPECT_THAT(ReadPlaylistFile(playlist),
              ElementsAre(folder / "lists/sub/a.mp3", "C:\\Music\\b.mp3", "HTTP://radio.example/live", "/abs/c.flac",
                          folder / "lists/album/01.mp3", folder / "lists/album/02.wav",
                          folder / "lists/album/01.mp3", folder / "lists/video.mkv"));
}

TEST(M3uReader, UnreadableOrOddPathsGiveNothing) {
  TempFolder folder;
  const std::string fifo = folder / "pipe.m3u";
  // mkfifo returns 0 on success, so the FIFO exists before it is read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it would block forever
  Touch(folder / "folder.m3u/inside.mp3");
  // The missing file, the FIFO, the folder named like a playlist and the name without an extension
  // each give an empty list.
  for (const std::string& path : {folder / "missing.m3u", fifo, folder / "folder.m3u", folder / "noextension"}) {
    EXPECT_THAT(ReadPlaylistFile(path), IsEmpty()) << path;
  }
}

// A .txt file is read as M3U, so lines in PLS form become relative file entries.
TEST(M3uReader, AnyNonPlsExtensionIsReadAsM3u) {
  TempFolder folder;
  WriteBytes(folder / "list.txt", "[playlist]\nFile1=a.mp3\n");
  EXPECT_THAT(ReadPlaylistFile(folder / "list.txt"), ElementsAre(folder / "[playlist]", folder / "File1=a.mp3"));
}

// The file holds 8 MiB of "a", with an LF at every millionth byte from 1,000,000 to 8,000,000:
// eight in all. The roughly million-byte lines come out in buffer-sized pieces. Subtracting the
// folder prefix from each entry and summing shows that every byte except the eight LFs is kept.
TEST(M3uReader, HugeFileWithEndlessLinesIsReadInPieces) {
  TempFolder folder;
  std::string bytes(8 * 1024 * 1024, 'a');
  for (std::size_t i = 1000000; i < bytes.size(); i += 1000000) bytes[i] = '\n';
  WriteBytes(folder / "huge.m3u", bytes);
  const auto entries = ReadPlaylistFile(folder / "huge.m3u");
  std::size_t characters = 0;
  for (const auto& entry : entries) {
    EXPECT_LE(entry.size(), folder.Prefix().size() + kM3uLineBufferBytes - 1);
    characters += entry.size() - folder.Prefix().size();
  }
  EXPECT_EQ(characters, bytes.size() - 8);  // every byte but the eight line feeds
}

// Five bytes that Windows-1252 leaves undefined give no result. Strict UTF-8 refuses a surrogate,
// a code point above U+10FFFF, an overlong form, a truncated sequence and 0xFF.
TEST(TextDecoding, Windows1252AndStrictUtf8) {
  EXPECT_EQ(Windows1252ToUtf8("\x80\x9F\xA0\xFF").value_or("-"), "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF");
  for (const char* undefined : {"\x81", "\x8D", "\x8F", "\x90", "\x9D"}) {
    EXPECT_FALSE(Windows1252ToUtf8(undefined).has_value());
  }
  for (const char* invalid : {"\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\xAF", "\xC3", "\xFF"}) {
    EXPECT_FALSE(IsValidUtf8(invalid)) << invalid;
  }
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x8E\xB5 \xE2\x82\xAC"));
}

}  // namespace
}  // namespace harkwell
