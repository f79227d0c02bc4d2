// Pasted links: which texts name YouTube, what a link points to, and the
// addresses built back from an id.
#include "youtube/youtube_links.h"

#include <gtest/gtest.h>

namespace harkwell {
namespace {

// The setting contains a space after a comma and empty entries at the end; both are ignored.
const YouTubeDomains kDomains = ParseYouTubeDomains(
    "youtube.com, www.youtube.com,m.youtube.com,music.youtube.com,youtu.be,,", "https://www.youtube.com");

TEST(YouTubeLinks, TheDomainsSettingSplitsIntoWebAndShortLinkDomains) {
  // youtu.be goes to the short-link list and every other listed domain is a web domain.
  EXPECT_EQ(kDomains.web,
            (std::vector<std::string>{"youtube.com", "www.youtube.com", "m.youtube.com", "music.youtube.com"}));
  EXPECT_EQ(kDomains.shortLink, std::vector<std::string>{"youtu.be"});
  const YouTubeDomains loopback = ParseYouTubeDomains("127.0.0.1,short.test", "http://127.0.0.1:8080/");
  EXPECT_EQ(loopback.web, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(loopback.shortLink, std::vector<std::string>{"short.test"});
}

TEST(YouTubeLinks, OnlyTextNamingARecognisedDomainIsTreatedAsALink) {
  // Matching ignores case and needs no scheme in front of the domain.
  EXPECT_TRUE(MentionsYouTubeDomain("https://WWW.YouTube.com/watch?v=abc", kDomains));
  EXPECT_TRUE(MentionsYouTubeDomain("youtu.be/abc", kDomains));
  EXPECT_FALSE(MentionsYouTubeDomain("lo-fi beats to study to", kDomains));
  EXPECT_FALSE(MentionsYouTubeDomain("https://vimeo.com/123", kDomains));
}

TEST(YouTubeLinks, ClassifiesVideosPlaylistsAndChannelsInTheirOrder) {
  using Kind = YouTubeLinkKind;
  struct Case {
    std::string text;
    std::optional<YouTubeLink> expected;
  };
  // The v parameter can appear anywhere in the query and ends at & or #. A list parameter wins
  // over v. A short link's id is its path up to ?, even inside other text. A channel id is the
  // segment after channel/, and a handle is the text after @ up to ?.
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", YouTubeLink{Kind::Video, "dQw4w9WgXcQ"}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s", YouTubeLink{Kind::Video, "dQw4w9WgXcQ"}},
      {"https://m.youtube.com/watch?feature=share&v=abc_DEF-123#top", YouTubeLink{Kind::Video, "abc_DEF-123"}},
      // A watch link inside a playlist opens the playlist.
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLabc123&index=2", YouTubeLink{Kind::Playlist, "PLabc123"}},
      {"https://www.youtube.com/playlist?list=PLxyz#x", YouTubeLink{Kind::Playlist, "PLxyz"}},
      {"https://youtu.be/dQw4w9WgXcQ?si=share", YouTubeLink{Kind::Video, "dQw4w9WgXcQ"}},
      {"watch this: https://youtu.be/abcdefghijk and more", YouTubeLink{Kind::Video, "abcdefghijk"}},
      {"https://www.youtube.com/channel/UCabc/videos", YouTubeLink{Kind::Channel, "UCabc"}},
      {"https://www.youtube.com/@SomeArtist?sub=1", YouTubeLink{Kind::Channel, "SomeArtist"}},
      // The design's cleaning removes quoting characters from ids.
      {"https://www.youtube.com/watch?v=ab\"c%d<e>", YouTubeLink{Kind::Video, "abcde"}},
      // Not classified: nothing after the marker, or an id that could name a
      // path or a template field.
      {"https://www.youtube.com/watch?v=", std::nullopt},
      {"https://www.youtube.com/playlist?list=&x", std::nullopt},
      {"https://youtu.be/../../etc/passwd", std::nullopt},
      {"https://www.youtube.com/watch?v=a/b", std::nullopt},
      {"https://www.youtube.com/watch?v=%(title)s", std::nullopt},
      {"https://www.youtube.com/feed/trending", std::nullopt},
      {"https://www.youtube.com/", std::nullopt},
  };
  for (const Case& test : cases) {
    const auto link = ClassifyYouTubeUrl(test.text, kDomains);
    // Presence is asserted first, so a wrongly missing link stops the test before expected is
    // dereferenced.
    ASSERT_EQ(link.has_value(), test.expected.has_value()) << test.text;
    if (!link) continue;
    EXPECT_EQ(link->kind, test.expected->kind) << test.text;
    EXPECT_EQ(link->id, test.expected->id) << test.text;
  }
}

TEST(YouTubeLinks, IdsAreCleanedAndCheckedBeforeTheyNameAFileOrAnArgument) {
  // Cleaning removes the characters " % & < > ^ | instead of replacing them. Search text keeps its
  // spaces, so an & between two spaces leaves two spaces.
  EXPECT_EQ(CleanVideoId("a\"b%c&d<e>f^g|h"), "abcdefgh");
  EXPECT_EQ(CleanSearchText("rock & \"roll\" 100% <live>"), "rock  roll 100 live");
  for (const char* usable : {"dQw4w9WgXcQ", "a-b_C9"}) EXPECT_TRUE(IsUsableId(usable)) << usable;
  // Letters, digits, - and _ pass. An empty id, dots, a slash, a space, a non-ASCII letter or a
  // template field are refused.
  for (const char* unusable : {"", "..", "a/b", "a.b", "a b", "é", "%(id)s"}) EXPECT_FALSE(IsUsableId(unusable)) << unusable;
}

TEST(YouTubeLinks, WatchAndPlaylistAddressesUseTheConfiguredWebBase) {
  // Trailing slashes on the base, one or more, are dropped before the path is added.
  EXPECT_EQ(WatchUrl("https://www.youtube.com", "abc"), "https://www.youtube.com/watch?v=abc");
  EXPECT_EQ(WatchUrl("http://127.0.0.1:8080/", "abc"), "http://127.0.0.1:8080/watch?v=abc");
  EXPECT_EQ(PlaylistUrl("https://www.youtube.com//", "PL1"), "https://www.youtube.com/playlist?list=PL1");
}

}  // namespace
}  // namespace harkwell
