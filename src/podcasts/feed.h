// What a podcast feed holds for the program: the channel's title, the
// episodes in document order, and the facts the fetch report counts.
#pragma once

#include <string>
#include <vector>

namespace harkwell {

struct Episode {
  std::string title;            // decoded, trimmed
  std::string description;      // decoded; usually HTML
  std::string audioUrl;         // absolute http(s) URL of the chosen enclosure
  std::string publicationDate;  // as the feed writes it
  std::string chaptersUrl;      // podcast:chapters, absolute http(s), or empty
};

struct Feed {
  std::string channelTitle;  // empty when the feed names none
  std::vector<Episode> episodes;
  int itemTags = 0;        // items and entries seen, kept or not
  std::string newFeedUrl;  // itunes:new-feed-url: the publisher moved the feed
};

}  // namespace harkwell
