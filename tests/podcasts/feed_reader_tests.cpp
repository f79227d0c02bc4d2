// The lenient feed reader: entity and CDATA decoding, element and attribute
// lookup, document encodings, RSS items and Atom entries, broken documents.
#include "podcasts/feed_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "podcasts/feed_encoding.h"
#include "podcasts/xml_text.h"

namespace harkwell {
namespace {

using ::testing::ElementsAre;

TEST(FeedText, DecodesEntities) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"Q&amp;amp;A", "Q&A"},                  // escaped twice by the publisher
      {"&amp;lt;b&amp;gt;", "<b>"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"a&nbsp;b", "a b"},
      {"&#65;&#x41;&#X41;&#0065;", "AAAA"},
      {"&#x1F600; &#128512;", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80"},  // emoji above U+FFFF
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#0; &#x0;", "&#0; &#x0;"},          // 0 stays as written
      {"&#xD800; &#57343;", "&#xD800; &#57343;"},  // surrogates stay
      {"&#x110000; &#1114112;", "&#x110000; &#1114112;"},
      {"&#123456789;", "&#123456789;"},
      {"&#65 and &#x;", "&#65 and &#x;"},    // no semicolon, no digits
      {"&#12a;", "&#12a;"},
      {"caf&eacute; &rsquo;s &hellip; &mdash; &euro;", "caf\xC3\xA9 \xE2\x80\x99s \xE2\x80\xA6 \xE2\x80\x94 \xE2\x82\xAC"},
      {"&doesnotexist; AT&T &; &", "&doesnotexist; AT&T &; &"},
      {"&amp;eacute;", "\xC3\xA9"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeEntities(c.text), c.expected) << c.text;
}

TEST(FeedText, FindsElementText) {
  const struct {
    std::string text;
    std::string name;
    std::string expected;
  } cases[] = {
      {"<title>Plain</title>", "title", "Plain"},
      {"<title type=\"text\">\n  Spaced out\n</title>", "title", "Spaced out"},
      {"<title><![CDATA[Q&amp;A <b>bold</b>]]></title>", "title", "Q&A <b>bold</b>"},
      {"<title>a <![CDATA[b]]> c <![CDATA[d]]></title>", "title", "a b c d"},
      {"<titles>no</titles><title>yes</title>", "title", "yes"},       // a longer name is another element
      {"<itunes:title>no</itunes:title><title>yes</title>", "title", "yes"},
      {"<title/><title>later</title>", "title", ""},                     // the first is empty
      {"<title>unclosed", "title", ""},
      {"<title>x</title >", "title", "x"},
      {"<description><![CDATA[</description> inside]]></description>", "description", "</description> inside"},
      {"<title attr='a>b'>quoted</title>", "title", "quoted"},
      {"no element here", "title", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ElementText(c.text, c.name), c.expected) << c.text;
}

TEST(FeedText, ReadsAttributes) {
  const struct {
    std::string tag;
    std::string name;
    std::optional<std::string> expected;
  } cases[] = {
      {"<enclosure url=\"http://h/a.mp3?x=1&amp;y=2\" type=\"audio/mpeg\"/>", "url", "http://h/a.mp3?x=1&y=2"},
      {"<enclosure type='audio/mpeg' url='http://h/b.mp3'>", "url", "http://h/b.mp3"},
      {"<enclosure url=http://h/c.mp3 length=1>", "url", "http://h/c.mp3"},
      {"<enclosure\n  url = \"http://h/d.mp3\"\n/>", "url", "http://h/d.mp3"},
      {"<enclosure dataurl=\"x\" url=\"http://h/e.mp3\"/>", "url", "http://h/e.mp3"},
      {"<enclosure type=\"audio/mpeg\"/>", "url", std::nullopt},
      {"<outline XMLURL=\"http://h/f.xml\"/>", "xmlUrl", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(AttributeValue(c.tag, c.name), c.expected) << c.tag;
  EXPECT_EQ(AttributeValue("<outline XMLURL=\"http://h/f.xml\"/>", "xmlUrl", true), "http://h/f.xml");
}

TEST(FeedText, DecodesDocumentEncodings) {
  using namespace std::string_literals;
  const std::string utf8Title = "<title>caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D</title>";
  const struct {
    const char* name;
    std::string bytes;
    std::string httpCharset;
    std::string expected;
  } cases[] = {
      {"UTF-8 as it stands", utf8Title, "", utf8Title},
      {"UTF-8 BOM dropped", "\xEF\xBB\xBF" + utf8Title, "", utf8Title},
      {"declared ISO-8859-1, smart quotes of Windows-1252",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><title>caf\xE9 \x93quoted\x94</title>", "",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + utf8Title},
      {"declared windows-1252", "<?xml version='1.0' encoding='windows-1252'?><title>caf\xE9 \x93quoted\x94</title>", "",
       "<?xml version='1.0' encoding='windows-1252'?>" + utf8Title},
      {"declared Latin-1 but valid UTF-8: UTF-8 wins", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + utf8Title, "",
       "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + utf8Title},
      {"charset from the server", "<title>caf\xE9</title>", "ISO-8859-1", "<title>caf\xC3\xA9</title>"},
      {"KOI8-R through iconv", "<?xml version=\"1.0\" encoding=\"koi8-r\"?><t>\xF0\xD2\xC9</t>", "",
       "<?xml version=\"1.0\" encoding=\"koi8-r\"?><t>\xD0\x9F\xD1\x80\xD0\xB8</t>"},
      {"undeclared bad bytes become U+FFFD", "<t>a\xFF" "b</t>", "", "<t>a\xEF\xBF\xBD" "b</t>"},
      {"unknown declared encoding", "<?xml encoding=\"x-nonsense\"?><t>\xFF</t>", "",
       "<?xml encoding=\"x-nonsense\"?><t>\xEF\xBF\xBD</t>"},
      {"UTF-16LE with BOM", "\xFF\xFE<\0t\0>\0\xE9\0<\0/\0t\0>\0"s, "", "<t>\xC3\xA9</t>"},
      {"UTF-16BE without BOM", "\0<\0?\0x\0m\0l\0?\0>"s, "", "<?xml?>"},
      {"UTF-16 surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "", "\xF0\x9F\x98\x80"},
      {"UTF-16 lone surrogate", "\xFF\xFE\x3D\xD8<\0"s, "", "\xEF\xBF\xBD<"},
      {"UTF-32BE with BOM", "\0\0\xFE\xFF\0\0\0<\0\0\0t"s, "", "<t"},
      {"NUL dropped", "<t>a\0b</t>"s, "", "<t>ab</t>"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeDocumentBytes(c.bytes, c.httpCharset), c.expected) << c.name;
}

std::vector<std::string> TitlesOf(const Feed& feed) {
  std::vector<std::string> titles;
  for (const Episode& episode : feed.episodes) titles.push_back(episode.title);
  return titles;
}

std::vector<std::string> UrlsOf(const Feed& feed) {
  std::vector<std::string> urls;
  for (const Episode& episode : feed.episodes) urls.push_back(episode.audioUrl);
  return urls;
}

constexpr const char* kFeedUrl = "https://example.com/shows/feed.xml";

TEST(FeedReader, ReadsRssItems) {
  const Feed feed = ReadFeed(R"(<?xml version="1.0"?>
<rss xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd" xmlns:podcast="https://podcastindex.org/namespace/1.0">
<channel>
  <title>The &amp; Show</title>
  <image><title>Cover</title></image>
  <item>
    <title>First</title>
    <description>&lt;p&gt;Hello&lt;/p&gt;</description>
    <pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate>
    <enclosure url="https://cdn.example.com/1.mp3?a=1&amp;b=2" length="1" type="audio/mpeg"/>
    <podcast:chapters url="https://example.com/1.json" type="application/json+chapters"/>
  </item>
  <item><title>No enclosure</title></item>
  <item><title></title><enclosure url="https://cdn.example.com/x.mp3"/></item>
  <item>
    <title>Second</title>
    <content:encoded><![CDATA[<b>Rich</b>]]></content:encoded>
    <enclosure url="https://cdn.example.com/2.m4a" type="audio/x-m4a"/>
  </item>
</channel></rss>)", kFeedUrl);
  EXPECT_EQ(feed.channelTitle, "The & Show");
  EXPECT_EQ(feed.itemTags, 4);
  // A playable item without a title is listed under its file's name.
  EXPECT_THAT(TitlesOf(feed), ElementsAre("First", "x", "Second"));
  ASSERT_EQ(feed.episodes.size(), 3u);
  const Episode& first = feed.episodes[0];
  EXPECT_EQ(first.title, "First");
  EXPECT_EQ(first.description, "<p>Hello</p>");
  EXPECT_EQ(first.publicationDate, "Mon, 01 Jan 2024 10:00:00 GMT");
  EXPECT_EQ(first.audioUrl, "https://cdn.example.com/1.mp3?a=1&b=2");
  EXPECT_EQ(first.chaptersUrl, "https://example.com/1.json");
  EXPECT_EQ(feed.episodes[2].description, "<b>Rich</b>");  // content:encoded stands in for a missing description
  EXPECT_EQ(feed.episodes[2].chaptersUrl, "");
}

TEST(FeedReader, ChoosesAndResolvesEnclosures) {
  const struct {
    const char* name;
    std::string item;
    std::string expected;  // empty: no episode
  } cases[] = {
      {"audio after cover art", R"(<enclosure url="http://h/cover.jpg" type="image/jpeg"/><enclosure url="http://h/a.mp3" type="audio/mpeg"/>)",
       "http://h/a.mp3"},
      {"video counts as media", R"(<enclosure url="http://h/c.jpg" type="image/jpeg"/><enclosure url="http://h/v.mp4" type="video/mp4"/>)",
       "http://h/v.mp4"},
      {"untyped after an image", R"(<enclosure url="http://h/c.jpg" type="image/jpeg"/><enclosure url="http://h/u.bin"/>)",
       "http://h/u.bin"},
      {"first of two audio", R"(<enclosure url="http://h/1.mp3" type="audio/mpeg"/><enclosure url="http://h/2.ogg" type="audio/ogg"/>)",
       "http://h/1.mp3"},
      {"image only", R"(<enclosure url="http://h/c.jpg" type="image/jpeg"/>)", "http://h/c.jpg"},
      {"blanks trimmed", "<enclosure url=\"\n  http://h/t.mp3 \t\"/>", "http://h/t.mp3"},
      {"relative to the feed", R"(<enclosure url="media/r.mp3"/>)", "https://example.com/shows/media/r.mp3"},
      {"host-relative", R"(<enclosure url="/r.mp3"/>)", "https://example.com/r.mp3"},
      {"scheme-relative", R"(<enclosure url="//cdn.example.net/r.mp3"/>)", "https://cdn.example.net/r.mp3"},
      {"dot segments", R"(<enclosure url="../up/r.mp3"/>)", "https://example.com/up/r.mp3"},
      {"capital scheme", R"(<enclosure url="HTTPS://h/c.mp3"/>)", "HTTPS://h/c.mp3"},
      {"file URL refused", R"(<enclosure url="file:///etc/passwd"/>)", ""},
      {"javascript refused", R"x(<enclosure url="javascript:alert(1)"/>)x", ""},
      {"concat refused", R"(<enclosure url="concat:http://h/a.mp3|http://h/b.mp3"/>)", ""},
      {"empty url", R"(<enclosure url="" type="audio/mpeg"/>)", ""},
      {"missing quote", R"(<enclosure url="http://h/q.mp3 type="audio/mpeg"/>)", ""},
  };
  for (const auto& c : cases) {
    const Feed feed = ReadFeed("<rss><channel><item><title>T</title>" + c.item + "</item></channel></rss>", kFeedUrl);
    EXPECT_EQ(feed.itemTags, 1) << c.name;
    if (c.expected.empty()) {
      EXPECT_TRUE(feed.episodes.empty()) << c.name;
    } else {
      EXPECT_THAT(UrlsOf(feed), ElementsAre(c.expected)) << c.name;
    }
  }
}

TEST(FeedReader, ReadsBrokenDocuments) {
  const struct {
    const char* name;
    std::string document;
    std::vector<std::string> titles;
    int itemTags;
  } cases[] = {
      {"unclosed item before the next", "<item><title>A</title><enclosure url='http://h/a'/><item><title>B</title>"
                                        "<enclosure url='http://h/b'/></item>", {"A", "B"}, 2},
      {"truncated last item", "<rss><channel><item><title>A</title><enclosure url='http://h/a'/>", {"A"}, 1},
      {"RDF items list is not an item",
       "<rdf:RDF><channel><items><rdf:Seq/></items></channel><item><title>A</title>"
       "<enclosure url='http://h/a'/></item></rdf:RDF>", {"A"}, 1},
      {"undefined entities and raw ampersands",
       "<item><title>Tips &amp; tricks &bogus; R&D</title><enclosure url='http://h/a?x=1&y=2'/></item>",
       {"Tips & tricks &bogus; R&D"}, 1},
      {"broken nesting", "<item><title>A<b></title></b><enclosure url='http://h/a'></item>", {"A<b>"}, 1},
      {"title across lines", "<item><title>\n  Part\n  two\n</title><enclosure url='http://h/a'/></item>",
       {"Part two"}, 1},
      {"control characters in a title", "<item><title>A&#1;B\x02" "C\x7F</title><enclosure url='http://h/a'/></item>",
       {"A B C"}, 1},
      {"an HTML page", "<html><head><title>404</title></head><body>Not found</body></html>", {}, 0},
      {"empty", "", {}, 0},
      {"only angle brackets", "<<<<>>>><item<item>", {}, 1},
  };
  for (const auto& c : cases) {
    const Feed feed = ReadFeed(c.document, kFeedUrl);
    EXPECT_EQ(TitlesOf(feed), c.titles) << c.name;
    EXPECT_EQ(feed.itemTags, c.itemTags) << c.name;
  }
}

TEST(FeedReader, ReadsAtomEntries) {
  const Feed feed = ReadFeed(R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title type="text">Atom Show</title>
  <link href="http://example.org/"/>
  <entry>
    <title>Episode One</title>
    <link rel="alternate" href="http://example.org/1"/>
    <link rel="enclosure" type="audio/mpeg" length="1337" href="http://example.org/1.mp3"/>
    <summary>Short</summary>
    <published>2024-01-01T10:00:00Z</published>
  </entry>
  <entry>
    <title>Text only</title>
    <link href="http://example.org/2"/>
  </entry>
</feed>)", kFeedUrl);
  EXPECT_EQ(feed.channelTitle, "Atom Show");
  EXPECT_EQ(feed.itemTags, 2);
  ASSERT_EQ(feed.episodes.size(), 1u);
  EXPECT_EQ(feed.episodes[0].audioUrl, "http://example.org/1.mp3");
  EXPECT_EQ(feed.episodes[0].description, "Short");
  EXPECT_EQ(feed.episodes[0].publicationDate, "2024-01-01T10:00:00Z");
}

TEST(FeedReader, NoticesAMovedFeed) {
  const std::string moved = "<rss><channel><title>T</title><itunes:new-feed-url>https://new.example.com/feed"
                            "</itunes:new-feed-url><item><title>A</title><enclosure url='http://h/a'/></item>";
  EXPECT_EQ(ReadFeed(moved, kFeedUrl).newFeedUrl, "https://new.example.com/feed");
  EXPECT_EQ(ReadFeed(moved, "https://new.example.com/feed").newFeedUrl, "");
  // Only a channel's own statement counts, and only an http(s) address.
  EXPECT_EQ(ReadFeed("<item><title>A</title><itunes:new-feed-url>http://x/</itunes:new-feed-url></item>", kFeedUrl)
                .newFeedUrl, "");
  EXPECT_EQ(ReadFeed("<channel><itunes:new-feed-url>file:///etc</itunes:new-feed-url>", kFeedUrl).newFeedUrl, "");
}

}  // namespace
}  // namespace harkwell
