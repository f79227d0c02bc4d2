// The Vorbis chapter comment reader: keys, the three time forms, which
// chapters are taken, titles, and comments that are not chapters at all.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "audio_decode/test_media.h"
#include "chapters/vorbis_chapters.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

// This struct has the same name as the one in the ID3v2 tests, but each sits in its own file's
// anonymous namespace, so the two do not clash.
struct ExpectedChapter {
  double startSeconds;
  std::string title;
};

struct VorbisCase {
  const char* name;
  std::vector<std::string> entries;
  std::vector<ExpectedChapter> expected;
};

// Keys match in any letter case and numbers ignore leading zeros. In ordered_by_number,
// "chapter002" and "CHAPTER002name" join into one chapter, and the output runs 1, 2, 10 whatever
// the entry order. A chapter with only a NAME is kept when it is chapter 1, which starts at 0. Any
// later chapter needs a time, and a later chapter whose start reads as 0 is dropped. In
// keys_that_are_not_chapters, only CHAPTER003=9 qualifies.
const VorbisCase kVorbisCases[] = {
    VorbisCase{"intro_and_unnamed_second",
               {"TITLE=Book", "CHAPTER001=00:00:00.000", "CHAPTER001NAME=Intro", "CHAPTER002=00:05:30.500"},
               {{0.0, "Intro"}, {330.5, "Chapter 2"}}},
    VorbisCase{"name_without_time_dropped",
               {"CHAPTER001=0", "CHAPTER002=10", "CHAPTER003NAME=Lost"},
               {{0.0, "Chapter 1"}, {10.0, "Chapter 2"}}},
    VorbisCase{"first_chapter_taken_without_time",
               {"CHAPTER1NAME=Opening", "CHAPTER2=1:00"},
               {{0.0, "Opening"}, {60.0, "Chapter 2"}}},
    VorbisCase{"zero_start_after_first_dropped",
               {"CHAPTER001=0", "CHAPTER002=00:00:00.000", "CHAPTER003=5"},
               {{0.0, "Chapter 1"}, {5.0, "Chapter 3"}}},
    VorbisCase{"ordered_by_number_not_by_file_order",
               {"CHAPTER010=100", "chapter002=20", "Chapter001=0", "CHAPTER002name=Two"},
               {{0.0, "Chapter 1"}, {20.0, "Two"}, {100.0, "Chapter 10"}}},
    VorbisCase{"leading_zeros_are_the_same_number",
               {"CHAPTER1=0", "CHAPTER0001NAME=Same"},
               {{0.0, "Same"}}},
    VorbisCase{"utf8_name_kept",
               {"CHAPTER001=0", "CHAPTER001NAME=Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5"},
               {{0.0, "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5"}}},
    VorbisCase{"latin1_name_becomes_utf8",
               {"CHAPTER001=0", "CHAPTER001NAME=Caf\xE9"},
               {{0.0, "Caf\xC3\xA9"}}},
    VorbisCase{"empty_name_gets_generated_title",
               {"CHAPTER001=0", "CHAPTER001NAME="},
               {{0.0, "Chapter 1"}}},
    VorbisCase{"later_value_replaces_earlier",
               {"CHAPTER001=0", "CHAPTER002=5", "CHAPTER002=7", "CHAPTER002NAME=a", "CHAPTER002NAME=b"},
               {{0.0, "Chapter 1"}, {7.0, "b"}}},
    VorbisCase{"keys_that_are_not_chapters",
               {"CHAPTER=5", "CHAPTER000=5", "CHAPTER-1=5", "CHAPTERX=5", "CHAPTER002URL=http://x",
                "CHAPTER002NAMES=x", "XCHAPTER002=5", "CHAPTER002", "CHAPTER99999999999999999999=5",
                "CHAPTER 2=5", "CHAPTER003=9"},
               {{9.0, "Chapter 3"}}},
    VorbisCase{"nothing", {}, {}},
};

// As with the ID3v2 table, a count mismatch stops the loop at that case, and SCOPED_TRACE names
// it.
TEST(VorbisChapters, ReadTheExpectedChapters) {
  for (const VorbisCase& c : kVorbisCases) {
    SCOPED_TRACE(c.name);
    std::vector<audio::Chapter> chapters = ReadVorbisChapters(c.entries);
    ASSERT_EQ(chapters.size(), c.expected.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      EXPECT_DOUBLE_EQ(chapters[i].startSeconds, c.expected[i].startSeconds) << "chapter " << i;
      EXPECT_EQ(chapters[i].title, c.expected[i].title) << "chapter " << i;
    }
  }
}

struct TimeCase {
  const char* text;
  double seconds;
};

TEST(VorbisChapterTime, ReadsHoursMinutesSecondsThenMinutesSecondsThenSeconds) {
  // Fields are read as hours:minutes:seconds, then minutes:seconds, then plain seconds. An empty
  // trailing field ends the reading, so "1:2:" is 1 * 60 + 2 = 62. Spaces before a number are
  // skipped, but a space before a colon ends the reading, so "1 :30" is 1. Negative, NaN, infinite
  // and overflowing values all give 0.
  const TimeCase cases[] = {
      {"00:05:30.500", 330.5}, {"1:02:03", 3723.0}, {"5:30.25", 330.25}, {"90", 90.0},
      {"12.5", 12.5},          {" 1: 2:3", 3723.0}, {"1:2:", 62.0},      {"7:", 7.0},
      {"+3", 3.0},             {"2.5e1", 25.0},     {"1:30 trailing", 90.0},
      // Anything that does not read as a time, or gives no usable start, is 0.
      {"", 0.0},               {"abc", 0.0},        {"-5", 0.0},         {"nan", 0.0},
      {"inf", 0.0},            {"1e999", 0.0},      {"--5", 0.0},        {"1 :30", 1.0},
  };
  for (const TimeCase& c : cases) EXPECT_DOUBLE_EQ(ParseVorbisChapterTime(c.text), c.seconds) << '"' << c.text << '"';
}

// A desktop program may run with LC_NUMERIC set to a locale whose decimal
// separator is a comma; chapter times are written with a point whatever it is.
TEST(VorbisChapterTime, IgnoresTheDecimalCommaOfTheCurrentLocale) {
  audio::test::TempFolder folder;
  // localedef builds the French locale into the temporary folder. If that is not possible, the
  // test is skipped rather than failed.
  std::string command = "localedef -i fr_FR -f UTF-8 '" + folder.File("fr_FR.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build fr_FR.UTF-8 here";
  const char* previousLocPath = std::getenv("LOCPATH");
  std::string savedLocPath = previousLocPath ? previousLocPath : "";
  // The locale name is copied into a std::string because the pointer setlocale returns may be
  // overwritten by the next setlocale call.
  const std::string previousLocale = std::setlocale(LC_NUMERIC, nullptr);
  // LOCPATH makes setlocale look in the folder localedef just wrote.
  setenv("LOCPATH", folder.Path().c_str(), 1);
  bool french = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
  // This is a control value: under a comma-decimal locale, strtod stops at the point and gives
  // 30.0. That shows the locale really took effect.
  double scanfSeconds = std::strtod("30.5", nullptr);
  double seconds = ParseVorbisChapterTime("00:00:30.500");
  // The locale and LOCPATH are restored before any ASSERT, because an ASSERT returns early and
  // would leave later tests running in the French locale.
  std::setlocale(LC_NUMERIC, previousLocale.c_str());
  if (previousLocPath) {
    setenv("LOCPATH", savedLocPath.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  ASSERT_TRUE(french);
  ASSERT_DOUBLE_EQ(scanfSeconds, 30.0) << "the locale should make the C library stop at the point";
  EXPECT_DOUBLE_EQ(seconds, 30.5);
}

TEST(VorbisChapters, TitlesAreWellFormedUtf8WithoutZeroBytes) {
  // The first name is 19 bytes long, so it keeps its embedded zero byte right after an unfinished
  // multi-byte lead. The second name is bytes that are not valid UTF-8. Whatever the reader does
  // with them, each title must come out valid, free of zero bytes and non-empty.
  std::vector<std::string> entries = {"CHAPTER001=0", std::string("CHAPTER001NAME=a\xC3\0b", 19),
                                      "CHAPTER002=1", "CHAPTER002NAME=\xED\xA0\x80\xFF"};
  for (const audio::Chapter& chapter : ReadVorbisChapters(entries)) {
    EXPECT_TRUE(IsValidUtf8(chapter.title)) << chapter.title;
    EXPECT_EQ(chapter.title.find('\0'), std::string::npos);
    EXPECT_FALSE(chapter.title.empty());
  }
}

}  // namespace
}  // namespace harkwell
