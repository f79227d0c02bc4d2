// OPML outlines are read tag by tag like the feeds, without an XML parser:
// exports from other apps carry raw ampersands and broken nesting.
#include "net/url.h"
#include "podcasts/opml.h"

#include <fstream>
#include <system_error>

#include "podcasts/feed_encoding.h"
#include "podcasts/url_text.h"
#include "podcasts/xml_text.h"
#include "settings/atomic_file.h"

namespace harkwell {
namespace {

// Escapes the XML special characters for a double-quoted attribute. Apostrophes become &apos; only
// when asked, and every byte below 0x20 (tab and newline included) becomes a space. Bytes of 0x80
// and above pass through, so UTF-8 text stays intact.
std::string Escaped(std::string_view text, bool escapeApostrophe) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += escapeApostrophe ? "&apos;" : "'"; break;
      default:
        // Control characters have no place in an XML document.
        out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
  }
  return out;
}

}  // namespace

std::vector<OpmlOutline> ParseOpml(std::string_view bytes) {
  // The bytes are decoded to UTF-8 text first, so the tag search and the attribute values work on
  // one encoding.
  const std::string text = DecodeDocumentBytes(bytes);
  std::vector<OpmlOutline> outlines;
  std::size_t at = 0;
  while ((at = FindOpeningTag(text, "outline", at)) != std::string::npos) {
    const std::size_t end = TagEnd(text, at);
    // A tag with no end moves the search on by one byte; without this step the same position would
    // be found again forever.
    if (end == std::string::npos) {
      ++at;
      continue;
    }
    const std::string_view tag = std::string_view(text).substr(at, end - at);
    // The next search starts after this tag, so the scan only moves forward.
    at = end;
    const std::string url = SubscribeLinkToHttp(AttributeValue(tag, "xmlUrl", true).value_or(""));
    // Outlines whose link is not http(s) after conversion are skipped, including category outlines
    // that have no xmlUrl.
    if (!net::IsHttpUrl(url)) continue;
    std::string title = CollapseBlanks(AttributeValue(tag, "text").value_or(""));
    // An empty or all-blank text attribute falls back to title; when both are missing, the title
    // stays empty.
    if (title.empty()) title = CollapseBlanks(AttributeValue(tag, "title").value_or(""));
    outlines.push_back({std::move(title), url});
  }
  return outlines;
}

std::vector<OpmlOutline> ReadOpmlFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The error_code overload does not throw. An unreadable, empty or over-limit file gives no
  // outlines before any bytes are read.
  if (error || size == 0 || size > kOpmlFileLimitBytes) return {};
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A short read gives no outlines rather than parsing part of the file.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
  return ParseOpml(bytes);
}

std::string OpmlDocument(const std::vector<PodcastSubscriptionRow>& subscriptions) {
  std::string document =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<opml version=\"2.0\">\n"
      "  <head>\n"
      "    <title>Harkwell Podcast Subscriptions</title>\n"
      "  </head>\n"
      "  <body>\n";
  for (const PodcastSubscriptionRow& row : subscriptions) {
    // Names escape apostrophes and feed URLs keep them; both sit inside double quotes.
    document += "    <outline type=\"rss\" text=\"" + Escaped(row.name, true) + "\" xmlUrl=\"" +
                Escaped(row.feed_url, false) + "\"/>\n";
  }
  document += "  </body>\n</opml>\n";
  return document;
}

bool WriteOpmlFile(const std::filesystem::path& path, const std::vector<PodcastSubscriptionRow>& subscriptions) {
  return WriteFileAtomically(path, OpmlDocument(subscriptions), NewFileAccess::Shared);
}

}  // namespace harkwell
