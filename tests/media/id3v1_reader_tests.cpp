// ID3v1 and ID3v1.1 blocks and the genre list.
#include <gtest/gtest.h>

#include "media/id3v1_reader.h"

namespace harkwell {
namespace {

// Builds a 128-byte block: "TAG" (3) plus title 30, artist 30, album 30, year 4 and comment 28
// make 125 bytes, and then come byte 125, byte 126 and the genre byte. Each field is cut or
// zero-padded to its width, so a long text never shifts the fields after it.
std::string Id3v1Block(const std::string& title, const std::string& comment, int byte125, int byte126, int genre) {
  std::string block = "TAG";
  auto field = [&](const std::string& text, std::size_t width) {
    std::string padded = text.substr(0, width);
    padded.resize(width, '\0');
    block += padded;
  };
  field(title, 30);
  field("Artist Name   ", 30);  // space padded, as many taggers write
  field("Album", 30);
  field("1999", 4);
  field(comment, 28);
  block += static_cast<char>(byte125);
  block += static_cast<char>(byte126);
  block += static_cast<char>(genre);
  return block;
}

TEST(Id3v1Reader, ReadsVersion1Fields) {
  // Non-zero bytes at 125 and 126 make this a plain version 1 block. The comment runs over all 30
  // bytes and ends with "XY", no track is read, and genre 17 is "Rock".
  Id3v1Fields fields = ReadId3v1(Id3v1Block("Title", "A comment reaching the end..", 'X', 'Y', 17));
  EXPECT_EQ(fields.title, "Title");
  // The trailing spaces written into the artist field are trimmed by the reader.
  EXPECT_EQ(fields.artist, "Artist Name");
  EXPECT_EQ(fields.album, "Album");
  EXPECT_EQ(fields.year, "1999");
  EXPECT_EQ(fields.comment, "A comment reaching the end..XY");
  EXPECT_EQ(fields.trackNumber, 0);
  EXPECT_EQ(Id3v1GenreName(fields.genreIndex), "Rock");
}

TEST(Id3v1Reader, Version11TakesTheTrackFromByte126) {
  // A zero at 125 followed by a non-zero 126 is the version 1.1 form. The comment stops at 28
  // bytes and 126 gives track 7.
  Id3v1Fields fields = ReadId3v1(Id3v1Block("Title", "Short", 0, 7, 0));
  EXPECT_EQ(fields.comment, "Short");
  EXPECT_EQ(fields.trackNumber, 7);
  EXPECT_EQ(Id3v1GenreName(fields.genreIndex), "Blues");
  // A zero at 126 too is a plain version 1 comment without a track.
  EXPECT_EQ(ReadId3v1(Id3v1Block("T", "Short", 0, 0, 0)).trackNumber, 0);
}

TEST(Id3v1Reader, Latin1BytesBecomeUtf8AndUtf8StaysAsItIs) {
  // A lone 0xE9 is not valid UTF-8, so it is read as Latin-1 and becomes two bytes. A valid UTF-8
  // pair is kept as it is, not encoded a second time.
  EXPECT_EQ(ReadId3v1(Id3v1Block("Caf\xE9", "", 0, 0, 0)).title, "Caf\xC3\xA9");
  EXPECT_EQ(ReadId3v1(Id3v1Block("Caf\xC3\xA9", "", 0, 0, 0)).title, "Caf\xC3\xA9");
}

TEST(Id3v1Reader, RejectsBlocksOfTheWrongShape) {
  std::string block = Id3v1Block("Title", "", 0, 1, 2);
  // A 127-byte block, a wrong marker and empty input all give empty fields, not an error.
  EXPECT_EQ(ReadId3v1(block.substr(0, 127)).title, "");
  EXPECT_EQ(ReadId3v1("TAB" + block.substr(3)).title, "");
  EXPECT_EQ(ReadId3v1("").title, "");
}

TEST(Id3v1Genres, CoversTheStandardEightyAndNothingMore) {
  EXPECT_EQ(Id3v1GenreName(0), "Blues");
  EXPECT_EQ(Id3v1GenreName(1), "Classic Rock");
  EXPECT_EQ(Id3v1GenreName(2), "Country");
  EXPECT_EQ(Id3v1GenreName(31), "Trance");
  EXPECT_EQ(Id3v1GenreName(78), "Rock & Roll");
  EXPECT_EQ(Id3v1GenreName(79), "Hard Rock");
  // Only indices 0 to 79 have names; 80, 255 and negative indices give empty text.
  EXPECT_EQ(Id3v1GenreName(80), "");
  EXPECT_EQ(Id3v1GenreName(255), "");
  EXPECT_EQ(Id3v1GenreName(-1), "");
}

}  // namespace
}  // namespace harkwell
