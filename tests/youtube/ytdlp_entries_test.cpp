// yt-dlp's JSON lines as it writes them: \u escapes, null and numeric
// fields, the field fallbacks, and lines that are not entries.
#include "youtube/ytdlp_entries.h"

#include <gtest/gtest.h>

namespace harkwell {
namespace {

TEST(YtdlpEntries, ReadsEachFieldWithItsFallbacks) {
  struct Case {
    std::string line;
    VideoResult expected;
  };
  const Case cases[] = {
      {R"({"id": "a1", "title": "Caf\u00e9 \u2013 \ud83c\udfb5 \"live\"", "channel": "Cha\u00eene", "duration": 213.0})",
       {"a1", "Café – 🎵 \"live\"", "Chaîne", "3:33"}},
      {R"({"id": "", "video_id": null, "display_id": "d1", "title": null, "fulltitle": "Full", "channel": null,)"
       R"( "uploader": "", "uploader_id": "@up", "duration": null})",
       {"d1", "Full", "@up", ""}},
      {R"({"video_id": "v1", "title": "T", "channel_id": "UC1", "duration_string": "1:02:03", "duration": 5})",
       {"v1", "T", "UC1", "1:02:03"}},
      {R"({"id": 12345, "title": "Numeric id", "duration": 7})", {"12345", "Numeric id", "", "0:07"}},
      {R"({"id": "h1", "title": "Long", "duration": 3725.9})", {"h1", "Long", "", "1:02:05"}},
  };
  for (const Case& test : cases) {
    // A newline is appended because each entry is read as one line.
    const std::vector<VideoResult> results = ParseYtdlpEntries(test.line + "\n");
    ASSERT_EQ(results.size(), 1u) << test.line;
    EXPECT_EQ(results[0].id, test.expected.id) << test.line;
    EXPECT_EQ(results[0].title, test.expected.title) << test.line;
    EXPECT_EQ(results[0].channel, test.expected.channel) << test.line;
    EXPECT_EQ(results[0].duration, test.expected.duration) << test.line;
  }
}

TEST(YtdlpEntries, SkipsWhatIsNotAnEntryAndKeepsTheRestInOrder) {
  // Only "one" and "two" survive. CRLF endings are accepted. Warnings, blank lines, a cut-off
  // line, missing id or title, an array, bad UTF-8 and a lone surrogate are each skipped. The last
  // line is read without a final newline.
  const std::string output =
      "{\"id\": \"one\", \"title\": \"First\"}\r\n"
      "WARNING: [youtube] something on the wrong pipe\n"
      "\n"
      "{\"id\": \"broken\", \"title\": \"cut sho\n"           // cut in the middle
      "{\"title\": \"No id\"}\n"
      "{\"id\": \"notitle\"}\n"
      "[\"an\", \"array\"]\n"
      "{\"id\": \"bad\", \"title\": \"\xff\xfe\"}\n"          // not UTF-8
      "{\"id\": \"surrogate\", \"title\": \"\\ud800\"}\n"     // a lone surrogate
      "{\"id\": \"two\", \"title\": \"Second\", \"duration\": -4, \"channel\": {\"nested\": 1}}";  // no final newline
  const std::vector<VideoResult> results = ParseYtdlpEntries(output);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].id, "one");
  EXPECT_EQ(results[1].id, "two");
  // A negative duration and a non-string channel become empty instead of dropping the entry.
  EXPECT_EQ(results[1].duration, "");
  EXPECT_EQ(results[1].channel, "");
}

TEST(YtdlpEntries, ResultLinesStayOneLine) {
  // An empty channel or duration drops its " - " or its brackets. A newline, tab, DEL or CR each
  // turns into a space, so "and" followed by DEL gives "and " before " - ".
  EXPECT_EQ(ResultLine({"a", "Title", "Channel", "3:33"}), "Title - Channel [3:33]");
  EXPECT_EQ(ResultLine({"a", "Title", "", ""}), "Title");
  EXPECT_EQ(ResultLine({"a", "Two\nlines\tand\x7f", "C\r", ""}), "Two lines and  - C ");
}

}  // namespace
}  // namespace harkwell
