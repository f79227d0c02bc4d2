// Stream titles, response headers and GetTag's lookup order over fixed
// blocks: what a radio station or a tagged file can send.
#include <gtest/gtest.h>

#include "audio/decode/tag_file_readers.h"
#include "media/header_lookup.h"
#include "media/id3v2_builder.h"
#include "media/stream_title.h"
#include "media/tag_lookup.h"

namespace harkwell {
namespace {

// One row: a label printed on failure, the raw ICY metadata text, and the title StreamTitle should
// return.
struct TitleCase {
  const char* name;
  std::string metadata;
  std::string expected;
};

// The value after StreamTitle= may be quoted with ' or " and ends at the closing quote followed by
// ';', so an apostrophe inside a word survives. Without a terminator, a final quote is dropped or
// the cut-off text is kept. A text="" field is joined to the artist before it, and title="" with
// artist="" becomes "artist - title". Other titles are returned whole.
TEST(StreamTitle, NormalisesEveryForm) {
  const TitleCase cases[] = {
        TitleCase{"artist_dash_title", "StreamTitle='Nina Simone - Feeling Good';StreamUrl='';",
                  "Nina Simone - Feeling Good"},
        TitleCase{"text_field", "StreamTitle='Nina Simone - text=\"Feeling Good\" song_spot=\"M\"';",
                  "Nina Simone - Feeling Good"},
        TitleCase{"title_and_artist_fields",
                  "StreamTitle='title=\"Feeling Good\" artist=\"Nina Simone\" amgTrackId=\"1\"';",
                  "Nina Simone - Feeling Good"},
        TitleCase{"title_field_only", "StreamTitle='title=\"Feeling Good\" length=\"1\"';", "Feeling Good"},
        TitleCase{"without_dash_spoken_whole", "StreamTitle='Morning News';", "Morning News"},
        TitleCase{"apostrophe_inside", "StreamTitle='Don't Stop - Fleetwood';StreamUrl='x';", "Don't Stop - Fleetwood"},
        TitleCase{"no_terminator_final_apostrophe_dropped", "StreamTitle='Artist - Song'", "Artist - Song"},
        TitleCase{"no_terminator_cut_off", "StreamTitle='Artist - So", "Artist - So"},
        TitleCase{"double_quoted_form", "StreamTitle=\"Artist - Song\";", "Artist - Song"},
        TitleCase{"double_quoted_unterminated", "StreamTitle=\"Artist", "Artist"},
        TitleCase{"first_dash_splits", "StreamTitle='A - B - C';", "A - B - C"},
        TitleCase{"empty_title", "StreamTitle='';StreamUrl='http://x';", ""},
        TitleCase{"no_stream_title", "StreamUrl='http://x';", ""},
        TitleCase{"lone_marker", "StreamTitle=", ""},
        TitleCase{"text_field_unterminated", "StreamTitle='Band - text=\"Tune", "Band - Tune"}};
  // Each row gets a fresh block set, so no metadata carries over from an earlier row.
  for (const TitleCase& c : cases) {
    TagBlockSet blocks;
    blocks.Set(tag_block::kStreamMetadata, c.metadata);
    EXPECT_EQ(StreamTitle(blocks), c.expected) << c.name;
  }
}

// The split is at the first " - ": "A - B - C" gives artist "A" and title "B - C". Text without a
// dash has no artist and is returned whole as the title, even when it looks like an artist=""
// field.
TEST(StreamTitleSplit, GivesArtistAndTitleApart) {
  ArtistAndTitle dashed = SplitStreamTitle("A - B - C");
  EXPECT_EQ(dashed.artist, "A");
  EXPECT_EQ(dashed.title, "B - C");
  ArtistAndTitle fields = SplitStreamTitle("artist=\"Only Artist\"");
  EXPECT_EQ(fields.artist, "");
  EXPECT_EQ(fields.title, "artist=\"Only Artist\"");
}

// Names match whole and without regard to case over CRLF or LF lines, and spaces after the colon
// are skipped. "icy" does not match "icy-name", and the status line is never a header. Nothing
// after the colon gives empty text.
TEST(HeaderLookup, FindsHeadersWithoutRegardToCase) {
  const std::string block = "HTTP/1.0 200 OK\r\nICY-Name:   Radio One\r\nicy-br:128\r\nicy-genre: Jazz";
  EXPECT_EQ(FindHeader(block, "icy-name"), "Radio One");
  EXPECT_EQ(FindHeader(block, "icy-br"), "128");
  EXPECT_EQ(FindHeader(block, "ICY-GENRE"), "Jazz");
  EXPECT_EQ(FindHeader(block, "icy"), "");
  EXPECT_EQ(FindHeader(block, "icy-url"), "");
  // The text ends at its first zero byte.
  EXPECT_EQ(FindHeader(std::string("a: 1\n\0icy-name: Hidden\n", 24), "icy-name"), "");
  EXPECT_EQ(FindHeader("icy-name:", "icy-name"), "");
}

// A key must match up to its '=', so TITLEX is skipped. Matching ignores case, and the first match
// wins over the later "Second".
TEST(ListLookup, FirstMatchingEntryAndNeverPastTheEnd) {
  const std::string block = audio::PackTagList({"TITLEX=no", "title=First", "TITLE=Second"});
  EXPECT_EQ(FindListEntry(block, "TITLE"), "First");
  EXPECT_EQ(FindListEntry(block, "ARTIST"), "");
  EXPECT_EQ(FindListEntry(std::string("TITLE=Cut", 9), "TITLE"), "Cut");   // no terminator at all
  EXPECT_EQ(FindListEntry(std::string("\0TITLE=After", 12), "TITLE"), "");  // empty first entry ends the list
}

// The APE title answers before the RIFF one, and RIFF still answers ALBUM, which no other block
// has. YEAR is answered by the ID3v2 TYER frame, and a tag found in no block gives empty text.
TEST(GetTag, ListBlocksComeFirstInTheirOrder) {
  TagBlockSet blocks;
  blocks.Set(tag_block::kRiffInfo, audio::PackTagList({"TITLE=Riff", "ALBUM=Riff Album"}));
  blocks.Set(tag_block::kApe, audio::PackTagList({"Title=Ape", "Artist="}));
  blocks.Set(tag_block::kMp4, audio::PackTagList({"ARTIST=Mp4 Artist"}));
  blocks.Set(tag_block::kId3v2, test::Tag({3}, {test::Frame(3, "TIT2", std::string("\0Id3", 4)),
                                               test::Frame(3, "TYER", std::string("\0" "1987", 5))}));
  EXPECT_EQ(GetTag(blocks, "title"), "Ape");
  // An empty value does not count: the later MP4 block answers.
  EXPECT_EQ(GetTag(blocks, "ARTIST"), "Mp4 Artist");
  EXPECT_EQ(GetTag(blocks, "ALBUM"), "Riff Album");
  EXPECT_EQ(GetTag(blocks, "year"), "1987");
  EXPECT_EQ(GetTag(blocks, "GENRE"), "");
}

// TITLE and ARTIST come from splitting the stream title, GENRE from icy-genre, and radio has no
// album. With an empty stream title, TITLE falls back to the station name and ARTIST is empty.
TEST(GetTag, RadioStreamTagsComeFromMetadataAndHeaders) {
  TagBlockSet blocks;
  blocks.Set(tag_block::kIcyHeaders, "icy-name: Jazz FM\nicy-genre: Jazz\nicy-br: 128\n");
  blocks.Set(tag_block::kStreamMetadata, "StreamTitle='Miles Davis - So What';");
  EXPECT_EQ(GetTag(blocks, "TITLE"), "So What");
  EXPECT_EQ(GetTag(blocks, "artist"), "Miles Davis");
  EXPECT_EQ(GetTag(blocks, "GENRE"), "Jazz");
  EXPECT_EQ(GetTag(blocks, "ALBUM"), "");

  blocks.Set(tag_block::kStreamMetadata, "StreamTitle='';");
  EXPECT_EQ(GetTag(blocks, "TITLE"), "Jazz FM");
  EXPECT_EQ(GetTag(blocks, "ARTIST"), "");
}

// With no ICY block, the HTTP headers answer. An ICY block without icy-genre still leaves the HTTP
// genre in use, so a missing header falls through to the HTTP block.
TEST(GetTag, HttpHeadersAnswerWhenTheIcyBlockDoesNot) {
  TagBlockSet blocks;
  blocks.Set(tag_block::kHttpHeaders, "HTTP/1.1 200 OK\r\nicy-name: Web Radio\r\nicy-genre: Pop\r\n");
  EXPECT_EQ(GetTag(blocks, "TITLE"), "Web Radio");
  EXPECT_EQ(GetTag(blocks, "GENRE"), "Pop");
  EXPECT_EQ(GetTag(blocks, "ARTIST"), "");
  blocks.Set(tag_block::kIcyHeaders, "icy-br: 64\n");
  EXPECT_EQ(GetTag(blocks, "GENRE"), "Pop");
}

// The ICY block is preferred over HTTP for both the name and the bitrate, and "128,128" yields its
// leading 128. Latin-1 bytes in headers and metadata become UTF-8, also in the artist GetTag
// splits out.
TEST(StationHeaders, StationNameAndBitrateFromIcyThenHttp) {
  TagBlockSet blocks;
  EXPECT_EQ(StationName(blocks), "");
  EXPECT_EQ(IcyBitrate(blocks), 0);
  blocks.Set(tag_block::kHttpHeaders, "icy-name: From Http\r\nicy-br: 96\r\n");
  EXPECT_EQ(StationName(blocks), "From Http");
  EXPECT_EQ(IcyBitrate(blocks), 96);
  blocks.Set(tag_block::kIcyHeaders, "icy-name: From Icy\nicy-br: 128,128\n");
  EXPECT_EQ(StationName(blocks), "From Icy");
  TagBlockSet latin1;
  latin1.Set(tag_block::kIcyHeaders, "icy-name: Radio Caf\xE9\n");
  latin1.Set(tag_block::kStreamMetadata, "StreamTitle='Caf\xE9 - Cr\xE8me';");
  EXPECT_EQ(StationName(latin1), "Radio Caf\xC3\xA9");
  EXPECT_EQ(StreamTitle(latin1), "Caf\xC3\xA9 - Cr\xC3\xA8me");
  EXPECT_EQ(GetTag(latin1, "ARTIST"), "Caf\xC3\xA9");
  EXPECT_EQ(IcyBitrate(blocks), 128);
  // Non-numeric, overflowing and negative bitrates give 0. The HTTP block is emptied each time so
  // that its 96 cannot answer instead.
  for (const char* bad : {"icy-br: fast\n", "icy-br: 99999999999999999999\n", "icy-br: -5\n"}) {
    blocks.Set(tag_block::kIcyHeaders, bad);
    blocks.Set(tag_block::kHttpHeaders, "");
    EXPECT_EQ(IcyBitrate(blocks), 0) << bad;
  }
}

}  // namespace
}  // namespace harkwell
