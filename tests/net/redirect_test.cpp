// Redirects: the hop limit and loops, which moves count as permanent, other
// schemes refused, and login details kept from other hosts.
#include "net_fixture.h"

namespace harkwell::net::test {
namespace {

using harkwell::testing::HttpRoute;


TEST_F(NetTest, RedirectChainsAreFollowedUpToTheLimit) {
  // /hop0 -> /hop1 -> ... -> /hop6 -> /end: the chain from /hopK has 7 - K redirects.
  for (int hop = 0; hop < 7; ++hop) {
    server.AddRedirect("/hop" + std::to_string(hop), 302, hop == 6 ? "/end" : "/hop" + std::to_string(hop + 1));
  }
  server.Add("/end", HttpRoute().Body("arrived"));
  const struct {
    const char* start;
    int redirects;
    FailureKind expected;
  } cases[] = {{"/hop2", 5, FailureKind::None}, {"/hop1", 6, FailureKind::TooManyRedirects}};
  for (const auto& c : cases) {
    HttpResponse response = Fetch(Get(c.start));
    EXPECT_EQ(response.failure, c.expected) << c.start << ": " << response.detail;
    if (c.expected == FailureKind::None) {
      EXPECT_EQ(response.body, "arrived");
      EXPECT_EQ(response.finalUrl, server.Url("/end"));
      EXPECT_EQ(response.redirectCount, c.redirects);
    }
  }
}

TEST_F(NetTest, ARedirectLoopFailsAsSuch) {
  server.AddRedirect("/ping", 302, "/pong");
  server.AddRedirect("/pong", 301, server.Url("/ping"));
  HttpResponse response = Fetch(Get("/ping"));
  EXPECT_EQ(response.failure, FailureKind::TooManyRedirects);
  EXPECT_EQ(response.detail, "redirect loop");
}

TEST_F(NetTest, NoRedirectsFollowedGivesTheRedirectItself) {
  server.AddRedirect("/moved", 302, "/elsewhere");
  HttpRequest request = Get("/moved");
  request.maxRedirects = 0;
  HttpResponse response = Fetch(request);
  EXPECT_TRUE(response.Complete()) << response.detail;
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.Header("Location"), "/elsewhere");
  EXPECT_TRUE(RequestsFor("/elsewhere").empty());
}

TEST_F(NetTest, PermanentLocationFollowsOnlyTheLeadingPermanentMoves) {
  const struct {
    std::vector<int> statuses;  // of /c0, /c1, ... each moving to the next; then /final
    const char* permanentPath;  // "" when the first move is temporary
  } cases[] = {
      {{301}, "/final"},
      {{308}, "/final"},
      {{301, 302}, "/c1"},
      {{302, 301}, ""},
      {{301, 308}, "/final"},
      {{307}, ""},
      {{303, 308}, ""},
  };
  int chain = 0;
  for (const auto& c : cases) {
    const std::string prefix = "/chain" + std::to_string(chain++) + "/";
    for (std::size_t hop = 0; hop < c.statuses.size(); ++hop) {
      const std::string next = hop + 1 == c.statuses.size() ? "final" : "c" + std::to_string(hop + 1);
      server.AddRedirect(prefix + "c" + std::to_string(hop), c.statuses[hop], server.Url(prefix + next));
    }
    server.Add(prefix + "final", HttpRoute().Body("feed"));
    HttpResponse response = Fetch(Get(prefix + "c0"));
    const std::string expected = *c.permanentPath == '\0' ? "" : server.Url(prefix + (c.permanentPath + 1));
    EXPECT_TRUE(response.Succeeded()) << prefix << ": " << response.detail;
    EXPECT_EQ(response.permanentUrl, expected) << prefix;
    EXPECT_EQ(response.finalUrl, server.Url(prefix + "final")) << prefix;
  }
}

TEST_F(NetTest, RedirectsToOtherSchemesAreRefused) {
  server.AddRedirect("/to-file", 302, "file:///etc/passwd");
  server.AddRedirect("/to-ftp", 301, "ftp://127.0.0.1/x");
  for (const char* path : {"/to-file", "/to-ftp"}) {
    HttpResponse response = Fetch(Get(path));
    EXPECT_EQ(response.failure, FailureKind::BadScheme) << path << ": " << response.detail;
    EXPECT_TRUE(response.body.empty()) << path;
  }
}

TEST_F(NetTest, BasicLoginGoesToTheFirstHostOnly) {
  server.Add("/private", HttpRoute().Body("members only").Login("ann:s3cret"));
  server.AddRedirect("/same-host", 302, "/private");
  server.AddRedirect("/other-host", 302, server.Url("/landing", "localhost"));
  server.Add("/landing", HttpRoute().Body("public"));
  const auto withLogin = [this](const std::string& path) {
    HttpRequest request = Get(path);
    request.userName = "ann";
    request.password = "s3cret";
    return Fetch(request);
  };

  HttpResponse direct = withLogin("/private");
  EXPECT_EQ(direct.status, 200);
  EXPECT_EQ(direct.body, "members only");
  EXPECT_EQ(Fetch(Get("/private")).status, 401);

  HttpResponse sameHost = withLogin("/same-host");
  EXPECT_EQ(sameHost.status, 200);
  EXPECT_EQ(RequestsFor("/same-host").at(0).Header("Authorization"), "Basic YW5uOnMzY3JldA==");

  HttpResponse otherHost = withLogin("/other-host");
  EXPECT_TRUE(otherHost.Succeeded()) << otherHost.detail;
  EXPECT_EQ(otherHost.body, "public");
  EXPECT_EQ(RequestsFor("/other-host").at(0).Header("Authorization"), "Basic YW5uOnMzY3JldA==");
  ASSERT_EQ(RequestsFor("/landing").size(), 1u);
  EXPECT_EQ(RequestsFor("/landing")[0].Header("Authorization"), "");
  EXPECT_NE(RequestsFor("/landing")[0].Header("Host").find("localhost"), std::string::npos);
}

}  // namespace
}  // namespace harkwell::net::test
