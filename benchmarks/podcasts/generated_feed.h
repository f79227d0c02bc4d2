// A podcast feed as big shows publish them: long HTML show notes escaped
// with entities, iTunes and podcast-namespace tags, one enclosure per item.
#pragma once

#include <string>

namespace harkwell::bench {

// Returns the whole feed as one string whose size grows linearly with `items`, because every item
// carries the same show notes plus its own number; for example, GeneratedFeed(2) holds item 2 and
// then item 1.
inline std::string GeneratedFeed(int items) {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" "
      "xmlns:podcast=\"https://podcastindex.org/namespace/1.0\" "
      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n<channel>\n"
      "  <title>The Long Running Show</title>\n  <link>https://example.com/</link>\n"
      "  <description>Talk &amp; music since forever.</description>\n"
      "  <itunes:author>Example Media</itunes:author>\n";
  // The show notes are built once and pasted into every item: five identical paragraphs whose
  // markup is entity-escaped, some of it twice (such as &amp;eacute;), so a reader has to unescape
  // it to get the text.
  std::string notes;
  for (int paragraph = 0; paragraph < 5; ++paragraph) {
    notes += "&lt;p&gt;In this part we talk about caf&amp;eacute; culture, the &amp;quot;best&amp;quot; "
             "records of the year &amp;amp; what comes next &amp;mdash; with &lt;a href=&quot;"
             "https://example.com/links?id=42&amp;amp;ref=feed&quot;&gt;links&lt;/a&gt;.&lt;/p&gt;\n";
  }
  // Items are numbered from `items` down to 1, and each number goes into the title, link, guid,
  // image, chapters and enclosure URLs, so no two items are identical.
  for (int i = items; i >= 1; --i) {
    const std::string number = std::to_string(i);
    feed += "  <item>\n    <title>Episode " + number + ": Caf\xC3\xA9 talk &amp; records</title>\n";
    feed += "    <link>https://example.com/episodes/" + number + "</link>\n";
    feed += "    <guid isPermaLink=\"false\">urn:example:episode:" + number + "</guid>\n";
    feed += "    <pubDate>Mon, 01 Jan 2024 10:00:00 GMT</pubDate>\n";
    feed += "    <description>" + notes + "</description>\n";
    feed += "    <itunes:duration>01:02:03</itunes:duration>\n    <itunes:explicit>false</itunes:explicit>\n";
    feed += "    <itunes:image href=\"https://example.com/art/" + number + ".jpg\"/>\n";
    feed += "    <podcast:chapters url=\"https://example.com/chapters/" + number +
            ".json\" type=\"application/json+chapters\"/>\n";
    feed += "    <enclosure url=\"https://cdn.example.com/audio/episode-" + number +
            ".mp3?source=feed&amp;v=2\" length=\"58123456\" type=\"audio/mpeg\"/>\n  </item>\n";
  }
  // Closes the channel and rss elements opened in the header.
  feed += "</channel>\n</rss>\n";
  return feed;
}

}  // namespace harkwell::bench
