// Which web addresses are YouTube pages for the video player.
#include <gtest/gtest.h>

#include "player/youtube_page.h"
#include "settings/settings.h"

namespace harkwell {
namespace {

// Watch and playlist paths on the listed hosts match in any letter case and with an explicit port,
// and youtu.be matches only with a non-empty path. A bare host, a channel page, a host that merely
// begins with the listed name, a listed name before an "@" (where the real host follows), another
// scheme and a missing scheme are all rejected.
TEST(YouTubePage, WatchAndPlaylistPagesOfTheListedHostsAndShortLinks) {
  const std::string_view base = service_defaults::kYouTubeWebBase;
  const std::string_view domains = service_defaults::kYouTubeDomains;
  const std::pair<const char*, bool> cases[] = {
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true},
      {"http://youtube.com/watch?v=abc&t=10", true},
      {"https://m.youtube.com/watch?v=abc", true},
      {"https://music.youtube.com/playlist?list=PL1", true},
      {"HTTPS://WWW.YOUTUBE.COM/watch?v=abc", true},
      {"https://www.youtube.com:443/watch?v=abc", true},
      {"https://youtu.be/abc", true},
      {"https://youtu.be/", false},
      {"https://youtu.be", false},
      {"https://www.youtube.com/", false},
      {"https://www.youtube.com/@channel", false},
      {"https://www.youtube.com.example.org/watch?v=abc", false},
      {"https://example.org/watch?v=abc", false},
      {"https://example.org/?u=https://www.youtube.com/watch?v=abc", false},
      {"https://www.youtube.com@example.org/watch?v=abc", false},
      {"ftp://www.youtube.com/watch?v=abc", false},
      {"www.youtube.com/watch?v=abc", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(IsYouTubePageUrl(url, base, domains), expected) << url;
  // The hosts are settings: a test server stands for the site.
  EXPECT_TRUE(IsYouTubePageUrl("http://127.0.0.1:8080/watch?v=abc", "http://127.0.0.1:8080", "127.0.0.1"));
  // The same host with a path that is not a watch page is rejected.
  EXPECT_FALSE(IsYouTubePageUrl("http://127.0.0.1:8080/clip.webm", "http://127.0.0.1:8080", "127.0.0.1"));
}

}  // namespace
}  // namespace harkwell
