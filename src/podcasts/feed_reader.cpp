// Items are found with forward-only tag cursors, so each tag name is searched
// for at most once over the whole document; each item's fields are then
// looked up inside the item's own text.
#include "net/url.h"
#include "podcasts/feed_reader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "podcasts/url_text.h"
#include "podcasts/xml_text.h"

namespace harkwell {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The next opening or closing tag of one name at or after a position. The
// positions asked for never go back, so the answers are cached and the text
// is scanned once.
class TagCursor {
 public:
  TagCursor(std::string_view text, std::string_view name, bool closing)
      : text_(text), name_(name), closing_(closing) {}

  std::size_t Next(std::size_t from) {
    if (searched_ && from >= searchedFrom_ && (found_ == kNone || found_ >= from)) return found_;
    searched_ = true;
    searchedFrom_ = from;
    found_ = closing_ ? FindClosingTag(text_, name_, from) : FindOpeningTag(text_, name_, from);
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view name_;
  bool closing_;
  bool searched_ = false;
  std::size_t searchedFrom_ = 0;
  std::size_t found_ = kNone;
};

enum class EntryKind { RssItem, AtomEntry };

struct Enclosure {
  std::string url;
  std::string type;
};

bool IsMediaType(const std::string& type) { return type.starts_with("audio/") || type.starts_with("video/"); }

std::string FirstElementText(std::string_view text, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    std::string value = ElementText(text, name);
    if (!value.empty()) return value;
  }
  return {};
}

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Every tag `name` in `text`, as the text from '<' to '>'.
std::vector<std::string_view> Tags(std::string_view text, std::string_view name) {
  std::vector<std::string_view> tags;
  std::size_t at = 0;
  while ((at = FindOpeningTag(text, name, at)) != kNone) {
    const std::size_t end = TagEnd(text, at);
    if (end == kNone) {
      ++at;
      continue;
    }
    tags.push_back(text.substr(at, end - at));
    at = end;
  }
  return tags;
}

std::vector<Enclosure> Enclosures(std::string_view item, EntryKind kind) {
  std::vector<Enclosure> found;
  if (kind == EntryKind::RssItem) {
    for (const std::string_view tag : Tags(item, "enclosure")) {
      found.push_back({AttributeValue(tag, "url").value_or(""), LowerAscii(AttributeValue(tag, "type").value_or(""))});
    }
    // Media RSS stands in for a missing enclosure; only its sound or
    // video counts (its other contents are thumbnails and pictures).
    if (found.empty()) {
      for (const std::string_view tag : Tags(item, "media:content")) {
        const std::string type = LowerAscii(AttributeValue(tag, "type").value_or(""));
        const std::string medium = LowerAscii(AttributeValue(tag, "medium").value_or(""));
        if (IsMediaType(type) || medium == "audio" || medium == "video") {
          found.push_back({AttributeValue(tag, "url").value_or(""), type});
        }
      }
    }
  } else {
    for (const std::string_view tag : Tags(item, "link")) {
      if (LowerAscii(AttributeValue(tag, "rel").value_or("")) != "enclosure") continue;
      found.push_back({AttributeValue(tag, "href").value_or(""), LowerAscii(AttributeValue(tag, "type").value_or(""))});
    }
  }
  return found;
}

// The enclosure to play: the first audio or video one, else the first that is
// not an image (feeds often list cover art first), else the first.
std::string ChosenEnclosureUrl(const std::vector<Enclosure>& enclosures) {
  std::vector<const Enclosure*> usable;
  for (const Enclosure& enclosure : enclosures) {
    if (!TrimBlanks(enclosure.url).empty()) usable.push_back(&enclosure);
  }
  if (usable.empty()) return {};
  const auto media = std::find_if(usable.begin(), usable.end(), [](const Enclosure* e) { return IsMediaType(e->type); });
  if (media != usable.end()) return (*media)->url;
  const auto notImage =
      std::find_if(usable.begin(), usable.end(), [](const Enclosure* e) { return !e->type.starts_with("image/"); });
  return notImage != usable.end() ? (*notImage)->url : usable.front()->url;
}

// An absolute http(s) form of a link found in the feed, or empty.
std::string PlayableUrl(std::string_view link, std::string_view feedUrl) {
  const std::string_view trimmed = TrimBlanks(link);
  if (trimmed.empty()) return {};
  std::string resolved = net::IsHttpUrl(trimmed) ? std::string(trimmed) : ResolveUrl(feedUrl, trimmed);
  return net::IsHttpUrl(resolved) ? resolved : std::string();
}

std::string ChaptersUrl(std::string_view item, std::string_view feedUrl) {
  for (const std::string_view tag : Tags(item, "podcast:chapters")) {
    const std::string url = PlayableUrl(AttributeValue(tag, "url").value_or(""), feedUrl);
    if (!url.empty()) return url;
  }
  return {};
}

std::optional<Episode> ReadEntry(std::string_view item, EntryKind kind, std::string_view feedUrl) {
  Episode episode;
  episode.audioUrl = PlayableUrl(ChosenEnclosureUrl(Enclosures(item, kind)), feedUrl);
  if (episode.audioUrl.empty()) return std::nullopt;
  episode.title = CollapseBlanks(ElementText(item, "title"));
  // An item that can be played is never dropped for want of a title: it is
  // listed under its file's name.
  if (episode.title.empty()) episode.title = CollapseBlanks(UrlFileStem(episode.audioUrl));
  if (episode.title.empty()) episode.title = episode.audioUrl;
  if (kind == EntryKind::RssItem) {
    episode.description = FirstElementText(item, {"description", "content:encoded", "itunes:summary"});
    episode.publicationDate = FirstElementText(item, {"pubDate", "dc:date"});
  } else {
    episode.description = FirstElementText(item, {"summary", "content", "itunes:summary"});
    episode.publicationDate = FirstElementText(item, {"published", "updated"});
  }
  episode.chaptersUrl = ChaptersUrl(item, feedUrl);
  return episode;
}

// The part of the document before the first item: the channel's own elements.
void ReadChannel(std::string_view header, std::string_view feedUrl, Feed& feed) {
  std::size_t start = FindOpeningTag(header, "channel");
  if (start == kNone) start = FindOpeningTag(header, "feed");
  const std::string_view channel = header.substr(start == kNone ? 0 : start);
  feed.channelTitle = CollapseBlanks(ElementText(channel, "title"));
  const std::string moved = PlayableUrl(ElementText(channel, "itunes:new-feed-url"), feedUrl);
  if (moved != feedUrl) feed.newFeedUrl = moved;
}

}  // namespace

Feed ReadFeed(std::string_view document, std::string_view feedUrl) {
  Feed feed;
  TagCursor itemOpen(document, "item", false);
  TagCursor itemClose(document, "item", true);
  TagCursor entryOpen(document, "entry", false);
  TagCursor entryClose(document, "entry", true);
  std::size_t position = 0;
  bool headerRead = false;
  for (;;) {
    const std::size_t nextItem = itemOpen.Next(position);
    const std::size_t nextEntry = entryOpen.Next(position);
    const std::size_t start = std::min(nextItem, nextEntry);
    if (!headerRead) {
      ReadChannel(document.substr(0, start == kNone ? document.size() : start), feedUrl, feed);
      headerRead = true;
    }
    if (start == kNone) break;
    const bool isItem = start == nextItem;
    TagCursor& open = isItem ? itemOpen : entryOpen;
    TagCursor& close = isItem ? itemClose : entryClose;
    // An item ends at its closing tag, or where the next one opens when it
    // was never closed, or with the document.
    const std::size_t closing = close.Next(start + 1);
    const std::size_t following = open.Next(start + 1);
    std::size_t end = following == kNone ? document.size() : following;
    if (closing != kNone && closing < end) end = document.find('>', closing) + 1;
    ++feed.itemTags;
    if (std::optional<Episode> episode = ReadEntry(document.substr(start, end - start),
                                                   isItem ? EntryKind::RssItem : EntryKind::AtomEntry, feedUrl)) {
      feed.episodes.push_back(std::move(*episode));
    }
    position = end;
  }
  return feed;
}

}  // namespace harkwell
