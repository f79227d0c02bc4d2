// Fuzzes the feed reader with arbitrary bodies, as a server could send them:
// decoding, items, descriptions and list lines. Checks what the reader
// promises: valid UTF-8 everywhere, only http(s) links, every kept episode
// counted among the items, snippets of at most 150 characters.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/url.h"
#include "podcasts/description_text.h"
#include "podcasts/feed_encoding.h"
#include "podcasts/feed_reader.h"
#include "support/utf8.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string text = harkwell::DecodeDocumentBytes(body);
  Check(harkwell::IsValidUtf8(text) && text.find('\0') == std::string::npos);
  const harkwell::Feed feed = harkwell::ReadFeed(text, "https://example.com/shows/feed.xml");
  Check(harkwell::IsValidUtf8(feed.channelTitle));
  Check(feed.newFeedUrl.empty() || harkwell::net::IsHttpUrl(feed.newFeedUrl));
  Check(static_cast<int>(feed.episodes.size()) <= feed.itemTags);
  for (const harkwell::Episode& episode : feed.episodes) {
    Check(!episode.title.empty() && harkwell::IsValidUtf8(episode.title));
    Check(harkwell::net::IsHttpUrl(episode.audioUrl));
    Check(episode.chaptersUrl.empty() || harkwell::net::IsHttpUrl(episode.chaptersUrl));
    Check(harkwell::IsValidUtf8(harkwell::DescriptionToText(episode.description)));
    const std::string snippet = harkwell::DescriptionSnippet(episode.description);
    Check(harkwell::Utf8CharacterCount(snippet).value_or(1000) <= harkwell::kSnippetCharacters);
    Check(harkwell::IsValidUtf8(harkwell::EpisodeLine(episode)));
  }
  return 0;
}
