// The ID3v2 CHAP frame reader on hand-built tags: both size forms, extended
// headers, ordering, the title encodings and tags that lie about their sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapters/id3v2_chapters.h"
#include "media/id3v2_builder.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

using test::BigEndian;
using test::Bytes;
using test::Frame;
using test::Tag;
using test::TagShape;

// The first byte of encodedText is the ID3v2 text encoding byte and goes into the frame unchanged,
// so each case picks its own encoding.
std::string Title(int version, const std::string& encodedText) { return Frame(version, "TIT2", encodedText); }

// A CHAP frame: element id, start ms, end ms, two unused offsets, embedded frames.
std::string Chap(int version, const std::string& element, std::uint32_t startMs, const std::string& embedded = {}) {
  // The end time is always start + 1000 ms and both offsets are 0xFFFFFFFF. With a one-letter
  // element id and nothing embedded, the body is 2 + 16 = 18 bytes. With the 10-byte frame header,
  // Chap(3, "a", t) is 28 bytes, and the size cases below count on that. A start of 330500 ms is
  // expected back as 330.5 seconds.
  std::string body = element + '\0' + BigEndian(startMs) + BigEndian(startMs + 1000) + BigEndian(0xFFFFFFFF) +
                     BigEndian(0xFFFFFFFF) + embedded;
  return Frame(version, "CHAP", body);
}

struct ExpectedChapter {
  double startSeconds;
  std::string title;
};

struct Id3Case {
  const char* name;
  std::string tag;
  std::vector<ExpectedChapter> expected;
};

// In each title the leading byte is the ID3v2 encoding byte: 1 is UTF-16 with an optional byte
// order mark and 2 is UTF-16BE. The case that uses each constant gives the UTF-8 the reader must
// produce from it.
const std::string kUtf16LeBom = Bytes({1, 0xFF, 0xFE, 'E', 0, 0xE9, 0, 0, 0});
const std::string kUtf16BeBom = Bytes({1, 0xFE, 0xFF, 0, 'E', 0, 0xE9});
const std::string kUtf16BeNoBom = Bytes({2, 0, 'E', 0, 0xE9, 0, 0});
const std::string kUtf16LeNoBom = Bytes({1, 'E', 0, 0xE9, 0});
const std::string kSurrogatePair = Bytes({1, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF});  // U+1F3B5
const std::string kLoneSurrogate = Bytes({1, 0xFF, 0xFE, 'a', 0, 0x00, 0xD8, 'b', 0});
const std::string kOddByte = Bytes({1, 0xFF, 0xFE, 'a', 0, 'b'});

// In out_of_order, the frames come in the order b (60 s), a (0 s), c (30 s). Results are sorted by
// start time, but a generated title numbers the frame's place in the tag, so b is "Chapter 1" and
// c is "Chapter 3". For tag_size_cuts_the_second_frame, the 10-byte header plus a size of 40 ends
// 12 bytes into the second 28-byte frame. tag_truncated_mid_frame keeps 10 + 28 + 20 bytes, so 8
// bytes of the second frame are missing. Both must give only the first chapter.
const Id3Case kId3Cases[] = {
    Id3Case{"v3_two_titled", Tag({3}, {Chap(3, "ch0", 0, Title(3, std::string("\0Intro", 6))),
                                       Chap(3, "ch1", 330500, Title(3, "\3Part two"))}),
            {{0.0, "Intro"}, {330.5, "Part two"}}},
    Id3Case{"v4_synchsafe_sizes",
            // 200 bytes of title: its synchsafe size differs from the plain one.
            Tag({4}, {Chap(4, "c", 1500, Title(4, "\3" + std::string(200, 'x')))}),
            {{1.5, std::string(200, 'x')}}},
    Id3Case{"out_of_order_sorted_and_numbered_in_frame_order",
            Tag({3}, {Chap(3, "b", 60000), Chap(3, "a", 0, Title(3, std::string("\0First", 6))),
                      Chap(3, "c", 30000)}),
            {{0.0, "First"}, {30.0, "Chapter 3"}, {60.0, "Chapter 1"}}},
    Id3Case{"v3_extended_header_plain_size_plus_four",
            Tag({3, BigEndian(6) + std::string(6, '\0')}, {Chap(3, "c", 2000)}), {{2.0, "Chapter 1"}}},
    Id3Case{"v4_extended_header_synchsafe_size_includes_itself",
            Tag({4, test::Synchsafe(6) + Bytes({1, 0})}, {Chap(4, "c", 2000)}), {{2.0, "Chapter 1"}}},
    Id3Case{"extended_header_larger_than_tag", Tag({3, BigEndian(5000)}, {Chap(3, "c", 1)}), {}},
    Id3Case{"latin1_title", Tag({3}, {Chap(3, "c", 0, Title(3, std::string("\0Caf\xE9\0", 6)))}),
            {{0.0, "Caf\xC3\xA9"}}},
    Id3Case{"latin1_marked_title_that_is_utf8",
            Tag({3}, {Chap(3, "c", 0, Title(3, std::string("\0Caf\xC3\xA9", 6)))}), {{0.0, "Caf\xC3\xA9"}}},
    Id3Case{"utf8_title_trailing_zeros", Tag({4}, {Chap(4, "c", 0, Title(4, std::string("\3Caf\xC3\xA9\0\0", 8)))}),
            {{0.0, "Caf\xC3\xA9"}}},
    Id3Case{"utf16_le_bom", Tag({3}, {Chap(3, "c", 0, Title(3, kUtf16LeBom))}), {{0.0, "E\xC3\xA9"}}},
    Id3Case{"utf16_be_bom", Tag({3}, {Chap(3, "c", 0, Title(3, kUtf16BeBom))}), {{0.0, "E\xC3\xA9"}}},
    Id3Case{"utf16be_encoding_without_bom", Tag({4}, {Chap(4, "c", 0, Title(4, kUtf16BeNoBom))}),
            {{0.0, "E\xC3\xA9"}}},
    Id3Case{"utf16_without_bom_is_little_endian", Tag({3}, {Chap(3, "c", 0, Title(3, kUtf16LeNoBom))}),
            {{0.0, "E\xC3\xA9"}}},
    Id3Case{"utf16_surrogate_pair", Tag({3}, {Chap(3, "c", 0, Title(3, kSurrogatePair))}),
            {{0.0, "\xF0\x9F\x8E\xB5"}}},
    Id3Case{"utf16_lone_surrogate_replaced", Tag({3}, {Chap(3, "c", 0, Title(3, kLoneSurrogate))}),
            {{0.0, "a\xEF\xBF\xBD" "b"}}},
    Id3Case{"utf16_odd_last_byte_dropped", Tag({3}, {Chap(3, "c", 0, Title(3, kOddByte))}), {{0.0, "a"}}},
    Id3Case{"unknown_encoding_generated_title", Tag({3}, {Chap(3, "c", 0, Title(3, "\7abc"))}),
            {{0.0, "Chapter 1"}}},
    Id3Case{"first_tit2_with_text_wins",
            Tag({3}, {Chap(3, "c", 0,
                           Frame(3, "TIT3", std::string("\0sub", 4)) + Title(3, std::string(1, '\0')) +
                               Title(3, std::string("\0one", 4)) + Title(3, std::string("\0two", 4)))}),
            {{0.0, "one"}}},
    Id3Case{"empty_title_text_generated", Tag({3}, {Chap(3, "c", 0, Title(3, std::string(3, '\0')))}),
            {{0.0, "Chapter 1"}}},
    Id3Case{"other_frames_around_chap",
            Tag({3}, {Frame(3, "TIT2", std::string("\0Book", 5)), Frame(3, "CTOC", "toc"),
                      Chap(3, "c", 4000)}),
            {{4.0, "Chapter 1"}}},
    Id3Case{"padding_ends_the_walk", Tag({3}, {Chap(3, "a", 1000), std::string(20, '\0'), Chap(3, "b", 2000)}),
            {{1.0, "Chapter 1"}}},
    Id3Case{"chap_without_element_terminator", Tag({3}, {Frame(3, "CHAP", "abcdefghijklmnopqrstuvwxyz")}), {}},
    Id3Case{"chap_with_fewer_than_16_time_bytes",
            Tag({3}, {Frame(3, "CHAP", std::string("c\0", 2) + std::string(15, 'x')), Chap(3, "d", 3000)}),
            {{3.0, "Chapter 1"}}},
    Id3Case{"embedded_title_overrunning_chap", Tag({3}, {Chap(3, "c", 0, Title(3, "\3abc").substr(0, 12))}),
            {{0.0, "Chapter 1"}}},
    Id3Case{"tag_size_cuts_the_second_frame",
            Tag({3, {}, 10 + 40}, {Chap(3, "a", 1000), Chap(3, "b", 2000)}), {{1.0, "Chapter 1"}}},
    Id3Case{"tag_truncated_mid_frame",
            Tag({3}, {Chap(3, "a", 1000), Chap(3, "b", 2000)}).substr(0, 10 + 28 + 20), {{1.0, "Chapter 1"}}},
    Id3Case{"frame_size_larger_than_tag", Tag({3}, {Frame(3, "CHAP", "x").replace(4, 4, BigEndian(0xFFFFFFFF))}),
            {}},
    Id3Case{"version_2_2_ignored", Tag({2}, {Chap(3, "c", 1000)}), {}},
    Id3Case{"not_a_tag", "TAG" + std::string(125, 'x'), {}},
    Id3Case{"header_only", "ID3\3\0\0", {}},
    Id3Case{"empty", "", {}},
};

// An ASSERT_EQ failure returns from the whole test, so the cases after a count mismatch are not
// run. SCOPED_TRACE names the case that failed.
TEST(Id3v2Chapters, ReadTheExpectedChapters) {
  for (const Id3Case& c : kId3Cases) {
    SCOPED_TRACE(c.name);
    std::vector<audio::Chapter> chapters = ReadId3v2Chapters(c.tag);
    ASSERT_EQ(chapters.size(), c.expected.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      EXPECT_DOUBLE_EQ(chapters[i].startSeconds, c.expected[i].startSeconds) << "chapter " << i;
      EXPECT_EQ(chapters[i].title, c.expected[i].title) << "chapter " << i;
    }
  }
}

// Every prefix of a tag with several chapters, each with a title, stays safe
// and yields only whole chapters with well-formed titles.
TEST(Id3v2ChaptersTruncated, EveryPrefixIsSafe) {
  // The tag uses a v4 extended header and three titled chapters, with one title in each of UTF-16
  // with BOM, UTF-8 and a surrogate pair. Lengths run from 0 up to and including the full size, so
  // both the empty input and the whole tag are tried. Only the full tag must give all three
  // chapters.
  std::string tag = Tag({4, test::Synchsafe(6) + Bytes({1, 0})},
                        {Chap(4, "a", 0, Title(4, kUtf16LeBom)), Chap(4, "b", 5000, Title(4, "\3Second")),
                         Chap(4, "c", 9000, Title(4, kSurrogatePair))});
  for (std::size_t length = 0; length <= tag.size(); ++length) {
    // The string_view prefix hands the reader exactly length bytes with no terminator after them.
    std::vector<audio::Chapter> chapters = ReadId3v2Chapters(std::string_view(tag).substr(0, length));
    ASSERT_LE(chapters.size(), 3u);
    for (const audio::Chapter& chapter : chapters) {
      EXPECT_TRUE(IsValidUtf8(chapter.title));
      EXPECT_FALSE(chapter.title.empty());
    }
    if (length == tag.size()) {
      EXPECT_EQ(chapters.size(), 3u);
    }
  }
}

}  // namespace
}  // namespace harkwell
