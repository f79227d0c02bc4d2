// The address check every outside URL passes, and base-plus-path joining.
#include "net/url.h"

#include <gtest/gtest.h>

namespace harkwell::net {
namespace {

TEST(UrlTest, IsHttpUrlAcceptsOnlyHttpAddressesWithAHost) {
  const struct {
    const char* url;
    bool expected;
  } cases[] = {
      {"http://example.org", true},
      {"https://example.org/feed.xml?x=1&y=2", true},
      {"HTTPS://Example.org/", true},
      {"http://127.0.0.1:8080/stream", true},
      {"http://user:pass@host/", true},
      {"http://[::1]:8000/", true},
      {"http://host?query", true},
      {"http://", false},
      {"https:///path", false},
      {"http://:80/", false},
      {"http://user@/", false},
      {"http://host:port/", false},
      {"http://host:99999/", false},
      {"http://[::1/", false},
      {"http://ho st/", false},
      {"http://host/a\nb", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org/", false},
      {"concat:http://a|http://b", false},
      {"httpx://example.org", false},
      {"example.org", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsHttpUrl(c.url), c.expected) << c.url;
  EXPECT_TRUE(HasHttpScheme("Http://"));
  EXPECT_FALSE(HasHttpScheme("file:/x"));
}

TEST(UrlTest, JoinUrlPutsExactlyOneSlashBetweenBaseAndPath) {
  const struct {
    const char* base;
    const char* path;
    const char* expected;
  } cases[] = {
      {"https://api.example.org", "/search?q=a", "https://api.example.org/search?q=a"},
      {"https://api.example.org/", "/search", "https://api.example.org/search"},
      {"https://api.example.org/", "search", "https://api.example.org/search"},
      {"http://127.0.0.1:8080", "v1/items", "http://127.0.0.1:8080/v1/items"},
      {"https://host/api/v3//", "//repos/x", "https://host/api/v3/repos/x"},
      {"https://host", "", "https://host/"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinUrl(c.base, c.path), c.expected) << c.base << " + " << c.path;
}

}  // namespace
}  // namespace harkwell::net
