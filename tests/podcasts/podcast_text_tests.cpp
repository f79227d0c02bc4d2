// Texts made from feeds and answers: descriptions and snippets, episode
// lines, JSON chapters (the published chapter files among them), iTunes
// search answers, the fetch report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "podcasts/description_text.h"
#include "podcasts/fetch_report.h"
#include "podcasts/itunes_search.h"
#include "podcasts/json_chapters.h"
#include "podcasts/url_text.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

TEST(DescriptionText, HtmlBecomesReadableText) {
  const struct {
    std::string html;
    std::string expected;
  } cases[] = {
      {"<p>First paragraph.</p><p>Second<br>line<br/>three</p>", "First paragraph.\n\nSecond\nline\nthree"},
      {"<P>Upper case</P><BR>tags", "Upper case\n\ntags"},
      {"<div>a</div><div>b</div>", "a\nb"},
      {"<ul><li>one</li><li>two</li></ul>after", "one\ntwo\n\nafter"},
      {"<p>HTML wraps\n   its lines\n  anywhere</p>", "HTML wraps its lines anywhere"},
      {"Plain text\nkeeps its lines\n\n\n\nbut not five breaks", "Plain text\nkeeps its lines\n\nbut not five breaks"},
      {"Windows\r\nline ends", "Windows\nline ends"},
      {"<p>Tom &amp; Jerry &lt;3 &nbsp;caf&eacute; &#39;quoted&#39; &#x1F600;</p>",
       "Tom & Jerry <3 caf\xC3\xA9 'quoted' \xF0\x9F\x98\x80"},
      {"&lt;b&gt;escaped markup is text&lt;/b&gt;", "<b>escaped markup is text</b>"},
      {"a < b and c > d", "a < b and c > d"},
      {"<p>unclosed <b", "unclosed <b"},
      {"<a href=\"x\">link</a> <img src=\"y\"/> done", "link done"},
      {"   \n  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DescriptionToText(c.html), c.expected) << c.html;
}

TEST(DescriptionText, SnippetIsOneShortLine) {
  const std::string exactly150(150, 'x');
  const std::string over150(151, 'y');
  EXPECT_EQ(DescriptionSnippet(exactly150), exactly150);
  EXPECT_EQ(DescriptionSnippet(over150), std::string(147, 'y') + "...");
  EXPECT_EQ(DescriptionSnippet("<p>  Line one</p><p>line two</p>"), "Line one line two");
  // Counted in characters, cut on a character boundary.
  std::string accents;
  for (int i = 0; i < 151; ++i) accents += "\xC3\xA9";
  const std::string snippet = DescriptionSnippet(accents);
  EXPECT_EQ(snippet.size(), 147u * 2 + 3);
  EXPECT_EQ(snippet.substr(snippet.size() - 5), "\xC3\xA9...");
}

TEST(DescriptionText, EpisodeLines) {
  const struct {
    Episode episode;
    std::string expected;
  } cases[] = {
      {{"Title", "<p>Notes</p>", "u", "Mon, 01 Jan 2024 10:00:00 GMT", ""}, "Title (01 Jan 2024) - Notes"},
      {{"Title", "", "u", "Tue, 2 Jan 2024 10:00:00 +0000", ""}, "Title (2 Jan 2024)"},
      {{"Title", "", "u", "2024-01-01T10:00:00Z", ""}, "Title"},          // no comma: no date
      {{"Title", "", "u", "Mon, 01 Jan 2024", ""}, "Title (01 Jan 2024)"},
      {{"Title", "", "u", "Mon, 1 Jan 24", ""}, "Title"},                 // too short after the comma
      {{"Title", "Just text", "u", "", ""}, "Title - Just text"},
      // Counted in characters, never cutting one: "févr." is a French month.
      {{"Title", "", "u", "Jeu, 01 f\xC3\xA9vr. 2024 10:00", ""}, "Title (01 f\xC3\xA9vr. 20)"},
  };
  for (const auto& c : cases) EXPECT_EQ(EpisodeLine(c.episode), c.expected) << c.episode.publicationDate;
}

std::string ReadCorpus(const std::string& relative) {
  std::ifstream in(fs::path(HARKWELL_CORPORA_DIR) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ChapterTitles(const std::vector<ChapterMark>& chapters) {
  std::vector<std::string> titles;
  for (const ChapterMark& chapter : chapters) titles.push_back(chapter.title);
  return titles;
}

TEST(JsonChapters, PublishedChapterFiles) {
  const auto example = ParseJsonChapters(ReadCorpus("chapters-json/podcast-namespace__example.json"));
  ASSERT_EQ(example.size(), 9u);
  EXPECT_EQ(example[1].startSeconds, 168);
  EXPECT_EQ(example[1].title, "Hearing Aids");
  EXPECT_EQ(example[8].title, "Outro");
  for (const char* file : {"podcast-namespace__exampleComplex.json", "podcast-namespace__exampleComplex_v1.0.0_hasArtwork.json",
                           "podcast-namespace__example_v1.0.0.json", "podcast-namespace__example_draft_marker.json"}) {
    EXPECT_FALSE(ParseJsonChapters(ReadCorpus(std::string("chapters-json/") + file)).empty()) << file;
  }
  // Historical files with a trailing or a missing comma: no chapters, no crash.
  EXPECT_TRUE(ParseJsonChapters(ReadCorpus("chapters-json/podcast-namespace__exampleComplex_INVALID_trailing_comma.json")).empty());
  EXPECT_TRUE(ParseJsonChapters(ReadCorpus("chapters-json/podcast-namespace__exampleComplex_INVALID_missing_comma.json")).empty());
}

TEST(JsonChapters, FieldsAndOddities) {
  const auto chapters = ParseJsonChapters(R"({"version": "1.2.0", "chapters": [
      {"startTime": 30.5, "title": "Caf\u00e9 \"talk\""},
      {"title": "No start"},
      {"startTime": 60, "title": "Hidden", "toc": false},
      {"startTime": 90, "toc": true},
      {"startTime": "120", "title": "Written as text"},
      {"startTime": -5, "title": "Negative"},
      {"startTime": null, "title": "Null"},
      "not an object", 7,
      {"startTime": 15, "title": "Out of order"}]})");
  EXPECT_THAT(ChapterTitles(chapters), ElementsAre("No start", "Out of order", "Caf\xC3\xA9 \"talk\"", "", "Written as text"));
  EXPECT_EQ(chapters[0].startSeconds, 0);
  EXPECT_EQ(chapters[2].startSeconds, 30.5);
  for (const char* bad : {"", "[]", "{}", "{\"chapters\": {}}", "{\"chapters\": [", "null", "{\"chapters\": []}",
                          "\xFF\xFE{}", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}) {
    EXPECT_TRUE(ParseJsonChapters(bad).empty()) << bad;
  }
}

TEST(ITunesSearch, RequestAddress) {
  EXPECT_EQ(EncodeSearchTerm("caf\xC3\xA9 & co-op_1.0~"), "caf%C3%A9+%26+co-op_1.0~");
  EXPECT_EQ(PodcastSearchUrl("http://127.0.0.1:8080/", "a b"),
            "http://127.0.0.1:8080/search?term=a+b&media=podcast&limit=25");
  EXPECT_EQ(PodcastSearchUrl("https://itunes.apple.com", "x"), "https://itunes.apple.com/search?term=x&media=podcast&limit=25");
  EXPECT_EQ(PodcastSearchUrl("ftp://host", "x"), "");
  EXPECT_EQ(PodcastSearchUrl("", "x"), "");
}

TEST(ITunesSearch, ReadsAnswers) {
  const auto results = ParseSearchAnswer("\n\n\n{\"resultCount\": 4, \"results\": [\n"
      R"({"wrapperType": "track", "collectionName": "Caf\u00e9 \"Talk\"", "artistName": "Example Media", "feedUrl": "https://feeds.example.com/cafe"},
         {"collectionName": "No Feed", "artistName": "Nobody"},
         {"collectionName": "No Artist", "feedUrl": "http://feeds.example.com/solo"},
         {"collectionName": "Bad Feed", "feedUrl": "file:///etc/passwd"},
         {"collectionName": "", "feedUrl": "http://feeds.example.com/nameless"}]})");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].name, "Caf\xC3\xA9 \"Talk\"");
  EXPECT_EQ(SearchResultLine(results[0]), "Caf\xC3\xA9 \"Talk\" - Example Media");
  EXPECT_EQ(SearchResultLine(results[1]), "No Artist");
  for (const char* bad : {"", "<html>Error</html>", "{\"results\": 5}", "[1,2]", "{\"results\": [null, 1, \"x\"]}"}) {
    EXPECT_TRUE(ParseSearchAnswer(bad).empty()) << bad;
  }
}

TEST(FetchReport, Text) {
  FetchReport report;
  report.httpStatus = 404;
  report.bytesReceived = 9;
  report.preview = "Not found";
  EXPECT_EQ(FormatFetchReport("https://user:secret@example.com/feed", report),
            "Feed URL:\nhttps://example.com/feed\n\nHTTP status: 404\nBytes received: 9\n<item> tags in XML: 0\n"
            "Episodes extracted (had audio URL + title): 0\n\nResponse preview (first 400 chars):\nNot found");
  FetchReport failed;
  failed.networkError = 28;
  failed.errorText = "Timeout was reached";
  EXPECT_THAT(FormatFetchReport("http://h/f", failed),
              ::testing::HasSubstr("HTTP status: (not reached)\nNetwork error: 28 - Timeout was reached\n"));
  FetchReport refused;
  refused.errorText = std::string(kUnsupportedSchemeText);
  EXPECT_THAT(FormatFetchReport("ftp://h/f", refused),
              ::testing::HasSubstr("\nError: Unsupported URL scheme (expected http:// or https://)\n"));
}

TEST(FetchReport, PreviewIsWholeCharacters) {
  EXPECT_EQ(ReportPreview(std::string(500, 'a')), std::string(400, 'a'));
  // A two-byte character split by the 400th byte is left out whole.
  const std::string split = std::string(399, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(ReportPreview(split), std::string(399, 'a'));
  EXPECT_EQ(ReportPreview("bad \xFF byte"), "bad \xEF\xBF\xBD byte");
}

TEST(UrlText, SubscribeLinksAndHosts) {
  EXPECT_EQ(SubscribeLinkToHttp("  feed://example.com/rss  "), "http://example.com/rss");
  EXPECT_EQ(SubscribeLinkToHttp("itpc://example.com/rss"), "http://example.com/rss");
  EXPECT_EQ(SubscribeLinkToHttp("PCAST://example.com/rss"), "http://example.com/rss");
  EXPECT_EQ(SubscribeLinkToHttp("feed:https://example.com/rss"), "https://example.com/rss");
  EXPECT_EQ(SubscribeLinkToHttp("https://example.com/rss"), "https://example.com/rss");
  EXPECT_EQ(SubscribeLinkToHttp("ftp://example.com/rss"), "ftp://example.com/rss");
  EXPECT_EQ(UrlHost("https://User:pw@Example.COM:8443/x"), "example.com:8443");
  EXPECT_EQ(UrlFileStem("http://h/dir/My%20Show.mp3?x=1"), "My Show");
}

}  // namespace
}  // namespace harkwell
