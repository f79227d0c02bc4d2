// The ID3v2 frame reader on hand-built tags: versions, encodings, COMM, the
// extended header, and walks that must stop inside the tag.
#include <gtest/gtest.h>

#include "media/id3v2_builder.h"
#include "media/id3v2_reader.h"

namespace harkwell {
namespace {

using test::Bytes;
using test::Frame;
using test::Tag;
using test::TagShape;

// One table row: a label printed on failure, the complete tag bytes, the frame id to ask for, and
// the UTF-8 text expected, which is empty where the reader must find nothing.
struct FrameCase {
  const char* name;
  std::string tag;
  const char* frameId;
  std::string expected;
};

// "Café" in the encodings a frame can use.
const std::string kUtf16LittleWithMark = Bytes({1, 0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, 0, 0});
// The first byte is the frame's encoding byte: 0 is Latin-1, 1 is UTF-16 with a byte order mark, 2
// is big-endian UTF-16 without one, and 3 is UTF-8.
const std::string kUtf16BigWithMark = Bytes({1, 0xFE, 0xFF, 0, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, 0});
const std::string kUtf16Big = Bytes({2, 0, 'C', 0, 'a', 0, 'f', 0, 0xE9});
const std::string kLatin1 = Bytes({0, 'C', 'a', 'f', 0xE9, 0});
// The literal is split so that the hex escape cannot swallow the hex digit 'C', and the length 6
// (encoding byte plus five text bytes) is given explicitly.
const std::string kUtf8 = std::string("\x03" "Caf\xC3\xA9", 6);

// Walk limits, traced by size: with a stated size of 12, the 15-byte title frame (10 header plus 5
// body) does not fit, so not even TIT2 is found. Cutting the tag to 22 bytes leaves 2 of 5 body
// bytes, so nothing is read. A stated size of 5000 on a shorter block is held to the block, and
// "Song" is still found. A frame size of 0xFFFFFFF0 and an extended header size of 0xFFFFFFFF must
// both give nothing.
std::vector<FrameCase> Cases() {
  // A shared Latin-1 "Song" title frame. Placed after zero padding or after a zero-size frame it
  // must not be found, because the walk ends there. Placed first of two TIT2 frames it wins. The
  // truncated extended header case sets flag 0x40 but leaves only two bytes after the header.
  const std::string v3Title = Frame(3, "TIT2", std::string("\0Song", 5));
  return {
      {"v3_latin1", Tag({3}, {Frame(3, "TIT2", kLatin1)}), "TIT2", "Caf\xC3\xA9"},
      {"v4_utf8", Tag({4}, {Frame(4, "TIT2", kUtf8)}), "TIT2", "Caf\xC3\xA9"},
      {"utf16_little_mark", Tag({3}, {Frame(3, "TIT2", kUtf16LittleWithMark)}), "TIT2", "Caf\xC3\xA9"},
      {"utf16_big_mark", Tag({4}, {Frame(4, "TIT2", kUtf16BigWithMark)}), "TIT2", "Caf\xC3\xA9"},
      {"utf16be_no_mark", Tag({4}, {Frame(4, "TIT2", kUtf16Big)}), "TIT2", "Caf\xC3\xA9"},
      {"utf16_surrogate_pair", Tag({3}, {Frame(3, "TIT2", Bytes({1, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF}))}), "TIT2",
       "\xF0\x9F\x8E\xB5"},
      {"utf16_lone_surrogate", Tag({3}, {Frame(3, "TIT2", Bytes({1, 0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}))}), "TIT2",
       "\xEF\xBF\xBD" "a"},
      {"utf8_label_on_latin1_bytes", Tag({4}, {Frame(4, "TIT2", Bytes({3, 'C', 'a', 'f', 0xE9}))}), "TIT2",
       "Caf\xC3\xA9"},
      {"unknown_encoding", Tag({3}, {Frame(3, "TIT2", std::string("\x04Song", 5))}), "TIT2", ""},
      {"tdrc_full_date", Tag({4}, {Frame(4, "TDRC", std::string("\x03" "2004-05-06", 11))}), "TDRC", "2004-05-06"},
      {"second_frame", Tag({3}, {v3Title, Frame(3, "TPE1", std::string("\0Band", 5))}), "TPE1", "Band"},
      {"first_of_two", Tag({3}, {v3Title, Frame(3, "TIT2", std::string("\0Other", 6))}), "TIT2", "Song"},
      {"stops_at_first_zero_character", Tag({4}, {Frame(4, "TPE1", std::string("\x03One\0Two", 8))}), "TPE1", "One"},
      // A 200-byte frame: version 4 reads the size synchsafe (0x01 0x48),
      // version 3 as plain big-endian (0x00 0xC8).
      {"v4_synchsafe_frame_size",
       Tag({4}, {Frame(4, "TXXX", std::string(200, 'x')), Frame(4, "TIT2", std::string("\0Deep", 5))}), "TIT2",
       "Deep"},
      {"v3_plain_frame_size",
       Tag({3}, {Frame(3, "TXXX", std::string(200, 'x')), Frame(3, "TIT2", std::string("\0Deep", 5))}), "TIT2",
       "Deep"},
      {"v3_extended_header", Tag({3, test::BigEndian(6) + std::string(6, '\0')}, {v3Title}), "TIT2", "Song"},
      {"v4_extended_header", Tag({4, test::Synchsafe(6) + Bytes({1, 0})}, {Frame(4, "TIT2", std::string("\0Song", 5))}),
       "TIT2", "Song"},
      {"comm_language_empty_description", Tag({3}, {Frame(3, "COMM", std::string("\0eng\0Nice take", 14))}), "COMM",
       "Nice take"},
      {"comm_with_description", Tag({3}, {Frame(3, "COMM", std::string("\0engnote\0Nice take", 18))}), "COMM",
       "Nice take"},
      {"comm_utf16_description_and_text",
       Tag({3}, {Frame(3, "COMM", Bytes({1, 'e', 'n', 'g', 0xFF, 0xFE, 'd', 0, 0, 0, 0xFF, 0xFE, 'O', 0, 'K', 0}))}),
       "COMM", "OK"},
      {"comm_without_text", Tag({3}, {Frame(3, "COMM", std::string("\0eng", 4))}), "COMM", ""},
      {"after_padding", Tag({3}, {std::string(20, '\0') + Frame(3, "TIT2", std::string("\0Late", 5))}), "TIT2", ""},
      {"zero_size_frame_ends_walk", Tag({3}, {Frame(3, "TXXX", ""), v3Title}), "TIT2", ""},
      {"frame_beyond_stated_size", Tag({3, "", 12}, {v3Title, Frame(3, "TPE1", std::string("\0Band", 5))}), "TIT2",
       ""},
      {"stated_size_beyond_block", Tag({3, "", 5000}, {v3Title}), "TIT2", "Song"},
      {"frame_size_beyond_block", Tag({3}, {v3Title}).substr(0, 22), "TIT2", ""},
      {"huge_frame_size", Tag({3, "", 100}, {"TIT2" + test::BigEndian(0xFFFFFFF0) + std::string(2, '\0')}), "TIT2", ""},
      {"huge_extended_header", Tag({3, test::BigEndian(0xFFFFFFFF)}, {v3Title}), "TIT2", ""},
      {"truncated_extended_header", std::string("ID3\x03\x00\x40\x00\x00\x00\x02\x00\x00", 12), "TIT2", ""},
      {"not_id3", "XYZ" + Tag({3}, {v3Title}).substr(3), "TIT2", ""},
      {"header_only", std::string("ID3\x04\x00\x00", 6), "TIT2", ""},
      // Version 2 frames are laid out differently: never read them as ours.
      {"version_2_tag", Tag({2}, {v3Title}), "TIT2", ""},
      {"missing_frame", Tag({3}, {v3Title}), "TALB", ""},
  };
}

// Every row is checked with EXPECT, so one failing row does not stop the rest, and its name is
// printed with the failure.
TEST(Id3v2Frames, ReadsTheFrameTextOrNothing) {
  for (const FrameCase& c : Cases()) {
    EXPECT_EQ(ReadId3v2FrameText(c.tag, c.frameId), c.expected) << c.name;
  }
}

// Generic names match without regard to case, and "TRACK" and "TrackNumber" give the same frame.
// DATE maps to TDRC and YEAR to TYER. Names without an entry, and raw frame ids such as "TIT2",
// give empty text.
TEST(Id3v2FrameNames, MapsGenericNamesWithoutRegardToCase) {
  EXPECT_EQ(Id3v2FrameForName("title"), "TIT2");
  EXPECT_EQ(Id3v2FrameForName("TrackNumber"), "TRCK");
  EXPECT_EQ(Id3v2FrameForName("TRACK"), "TRCK");
  EXPECT_EQ(Id3v2FrameForName("DATE"), "TDRC");
  EXPECT_EQ(Id3v2FrameForName("YEAR"), "TYER");
  EXPECT_EQ(Id3v2FrameForName("comment"), "COMM");
  EXPECT_EQ(Id3v2FrameForName("DESCRIPTION"), "");
  EXPECT_EQ(Id3v2FrameForName("TIT2"), "");
}

}  // namespace
}  // namespace harkwell
