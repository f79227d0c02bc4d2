// Feeds, chapter files and search answers fetched from a loopback HTTP
// server through the program's HTTP client: statuses, redirects and moves,
// logins, silent and huge answers, gzip, charsets.
#include "podcasts/feed_fetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "podcasts/itunes_search.h"
#include "podcasts/net_web_fetch.h"
#include "net/net_fixture.h"
#include "support_fakes/loopback_http_server.h"

namespace harkwell {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::HttpRoute;
using testing::LoopbackHttpServer;

// One relative and one absolute enclosure, so tests can check that relative links resolve against
// the URL the feed came from.
const std::string kFeed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Loopback Show</title>
<item><title>One</title><enclosure url="media/one.mp3" type="audio/mpeg"/></item>
<item><title>Two</title><enclosure url="https://cdn.example.com/two.mp3" type="audio/mpeg"/></item>
</channel></rss>)";

// Each test gets its own loopback server and a WebFetch from NetWebFetch, which is passed to each
// function under test.
class FeedFetch : public ::testing::Test {
 protected:
  // Serves the body with an RSS content type; kFeed unless a test supplies its own.
  HttpRoute Rss(std::string body = kFeed) {
    return HttpRoute().Body(std::move(body)).Header("Content-Type", "application/rss+xml");
  }
  net::test::ProxyVariablesCleared noProxy_;
  LoopbackHttpServer server_;
  WebFetch fetch_ = NetWebFetch();
};

TEST_F(FeedFetch, ReadsAFeedAndResolvesItsLinks) {
  server_.Add("/shows/feed.xml", Rss());
  const FeedFetchResult result = FetchFeed(fetch_, server_.Url("/shows/feed.xml"));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.feed.channelTitle, "Loopback Show");
  ASSERT_EQ(result.feed.episodes.size(), 2u);
  // media/one.mp3 resolved against /shows/feed.xml gives /shows/media/one.mp3.
  EXPECT_EQ(result.feed.episodes[0].audioUrl, server_.Url("/shows/media/one.mp3"));
  EXPECT_EQ(result.report.httpStatus, 200);
  EXPECT_EQ(result.report.itemTags, 2);
  EXPECT_EQ(result.report.episodes, 2);
  EXPECT_EQ(result.report.bytesReceived, kFeed.size());
  // The preview holds at most the first 400 bytes of the body.
  EXPECT_EQ(result.report.preview, kFeed.substr(0, 400));
  EXPECT_TRUE(result.movedTo.empty());
}

TEST_F(FeedFetch, AnErrorPageIsReportedNotRead) {
  server_.Add("/gone.xml", HttpRoute().Status(404).Body("<html><body>No such feed</body></html>"));
  const FeedFetchResult result = FetchFeed(fetch_, server_.Url("/gone.xml"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.report.httpStatus, 404);
  EXPECT_EQ(result.report.itemTags, 0);
  // With an error status the body is not read as a feed (no item tags counted) but is still kept
  // as the preview.
  EXPECT_EQ(result.report.preview, "<html><body>No such feed</body></html>");
  const std::string text = FormatFetchReport(server_.Url("/gone.xml"), result.report);
  EXPECT_THAT(text, HasSubstr("HTTP status: 404\n"));
  EXPECT_THAT(text, HasSubstr("<item> tags in XML: 0\n"));
}

TEST_F(FeedFetch, FollowsRedirectsAndRemembersPermanentMoves) {
  server_.Add("/new.xml", Rss());
  const struct {
    int status;
    bool stored;
  } cases[] = {{301, true}, {308, true}, {302, false}, {307, false}};
  for (const auto& c : cases) {
    const std::string path = "/old-" + std::to_string(c.status) + ".xml";
    server_.AddRedirect(path, c.status, server_.Url("/new.xml"));
    const FeedFetchResult result = FetchFeed(fetch_, server_.Url(path));
    EXPECT_TRUE(result.ok) << c.status;
    EXPECT_EQ(result.movedTo, c.stored ? server_.Url("/new.xml") : "") << c.status;
    // Relative links resolve against where the feed was finally found.
    EXPECT_EQ(result.feed.episodes[0].audioUrl, server_.Url("/media/one.mp3")) << c.status;
  }
  // A chain of five hops is followed; a loop is not.
  for (int hop = 1; hop <= 5; ++hop) {
    // Hop 5 points at the feed, so five redirects in a row reach it.
    server_.AddRedirect("/hop" + std::to_string(hop), 302,
                        hop == 5 ? server_.Url("/new.xml") : server_.Url("/hop" + std::to_string(hop + 1)));
  }
  EXPECT_TRUE(FetchFeed(fetch_, server_.Url("/hop1")).ok);
  // Each path redirects to the other; the fetch ends with a network error rather than an HTTP
  // status.
  server_.AddRedirect("/loop-a", 302, server_.Url("/loop-b"));
  server_.AddRedirect("/loop-b", 302, server_.Url("/loop-a"));
  const FeedFetchResult loop = FetchFeed(fetch_, server_.Url("/loop-a"));
  EXPECT_FALSE(loop.ok);
  EXPECT_NE(loop.report.networkError, 0);
  EXPECT_THAT(FormatFetchReport(server_.Url("/loop-a"), loop.report), HasSubstr("Network error: "));
}

TEST_F(FeedFetch, TheFeedsOwnMoveNoticeWins) {
  // The itunes:new-feed-url element in the body sets movedTo even though no redirect was sent.
  server_.Add("/moving.xml", Rss("<rss><channel><title>T</title><itunes:new-feed-url>" + server_.Url("/home.xml") +
                                 "</itunes:new-feed-url><item><title>A</title><enclosure url='http://h/a.mp3'/></item>"));
  EXPECT_EQ(FetchFeed(fetch_, server_.Url("/moving.xml")).movedTo, server_.Url("/home.xml"));
  // A move is only believed when the feed read: an error page moves nothing.
  server_.AddRedirect("/to-error", 301, server_.Url("/missing"));
  // The 301 leads to /missing, which has no route, so the fetch fails and the permanent move is
  // not stored.
  EXPECT_EQ(FetchFeed(fetch_, server_.Url("/to-error")).movedTo, "");
}

TEST_F(FeedFetch, SendsCredentialsToTheFeedsHostOnly) {
  // The route only answers requests carrying this user and password.
  server_.Add("/private.xml", Rss().Login("listener:s3cret"));
  FeedFetchOptions login;
  login.userName = "listener";
  login.password = "s3cret";
  EXPECT_TRUE(FetchFeed(fetch_, server_.Url("/private.xml"), login).ok);
  const FeedFetchResult refused = FetchFeed(fetch_, server_.Url("/private.xml"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.report.httpStatus, 401);
  // A redirect to another host name does not take the login along.
  server_.AddRedirect("/elsewhere", 302, server_.Url("/private.xml", "localhost"));
  const FeedFetchResult elsewhere = FetchFeed(fetch_, server_.Url("/elsewhere"), login);
  EXPECT_EQ(elsewhere.report.httpStatus, 401);
  // Every recorded request for the private path that was sent to the localhost name must carry no
  // Authorization header.
  for (const auto& request : server_.Requests()) {
    if (request.target == "/private.xml" && request.head.find("Host: localhost") != std::string::npos) {
      EXPECT_EQ(request.Header("Authorization"), "");
    }
  }
  // The formatted report never contains the password.
  EXPECT_THAT(FormatFetchReport(server_.Url("/private.xml"), refused.report), Not(HasSubstr("s3cret")));
}

TEST_F(FeedFetch, BoundsSilentServersAndHugeBodies) {
  // The route never answers, so only the one-second total timeout ends the fetch; the 8 s bound
  // leaves room for a slow machine.
  server_.Add("/silent.xml", HttpRoute().Silent());
  FeedFetchOptions quick;
  quick.totalTimeoutSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  const FeedFetchResult silent = FetchFeed(fetch_, server_.Url("/silent.xml"), quick);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_FALSE(silent.ok);
  // Status 0 means no HTTP response was received at all.
  EXPECT_EQ(silent.report.httpStatus, 0);
  EXPECT_NE(silent.report.networkError, 0);

  // Cancelled from another thread (the dialog closed): it ends at once.
  std::atomic<bool> cancel = false;
  // Sets the flag after 200 ms while FetchFeed waits on the silent route; the fetch must end soon
  // after rather than wait for a timeout.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel = true;
  });
  FeedFetchOptions cancellable;
  cancellable.cancel = &cancel;
  const auto cancelStart = std::chrono::steady_clock::now();
  EXPECT_FALSE(FetchFeed(fetch_, server_.Url("/silent.xml"), cancellable).ok);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelStart, std::chrono::seconds(5));
  closer.join();

  // A body announced beyond the cap is refused without being read.
  std::string huge = kFeed;
  // One byte over kFeedBodyLimitBytes, with the length announced; the server stops after 4096
  // bytes, and the failure is reported as a network error.
  huge.resize(kFeedBodyLimitBytes + 1, ' ');
  server_.Add("/huge.xml", Rss(std::move(huge)).CutAfter(4096));
  const FeedFetchResult refused = FetchFeed(fetch_, server_.Url("/huge.xml"));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.report.networkError, 0);
  // Unannounced, it is cut once counted past the cap.
  std::string endless = kFeed;
  endless.resize(64 * 1024, ' ');
  // NoLength sends no Content-Length, so only counting received bytes can stop it: 64 KiB against
  // a 16 KiB limit.
  server_.Add("/endless.xml", Rss(std::move(endless)).NoLength());
  FeedFetchOptions small;
  small.maxBodyBytes = 16 * 1024;
  EXPECT_FALSE(FetchFeed(fetch_, server_.Url("/endless.xml"), small).ok);
}

TEST_F(FeedFetch, DecodesGzipAndTheServersCharset) {
  // The compressed body is decoded before parsing, so both episodes are read.
  server_.Add("/gzip.xml", Rss().Gzip());
  EXPECT_EQ(FetchFeed(fetch_, server_.Url("/gzip.xml")).feed.episodes.size(), 2u);
  // The XML has no encoding declaration and the Content-Type names ISO-8859-1, so the header's
  // charset decides decoding; the titles come out re-encoded as UTF-8.
  server_.Add("/latin1.xml", HttpRoute()
                                 .Body("<rss><channel><title>Caf\xE9</title><item><title>\xC0 la carte</title>"
                                       "<enclosure url='http://h/a.mp3'/></item></channel></rss>")
                                 .Header("Content-Type", "application/rss+xml; charset=ISO-8859-1"));
  const FeedFetchResult latin1 = FetchFeed(fetch_, server_.Url("/latin1.xml"));
  EXPECT_EQ(latin1.feed.channelTitle, "Caf\xC3\xA9");
  EXPECT_EQ(latin1.feed.episodes[0].title, "\xC3\x80 la carte");
}

TEST_F(FeedFetch, RefusesOtherSchemesWithoutSendingAnything) {
  // None of these is an http or https URL, so each is refused before any request, as the empty
  // request log confirms.
  for (const char* url : {"ftp://127.0.0.1/feed.xml", "file:///etc/passwd", "feed.xml", ""}) {
    const FeedFetchResult result = FetchFeed(fetch_, url);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.report.errorText, kUnsupportedSchemeText) << url;
  }
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(FeedFetch, FetchesChapterFiles) {
  // The unusual content type is accepted and the fractional start time is kept as 42.5.
  server_.Add("/chapters.json", HttpRoute().Body(R"({"chapters": [{"startTime": 0, "title": "Intro"},
      {"startTime": 42.5, "title": "Music"}]})").Header("Content-Type", "application/json+chapters"));
  // The trailing comma makes invalid JSON; the 404 body is valid JSON but is not used because of
  // its status; both give no chapters.
  server_.Add("/broken.json", HttpRoute().Body(R"({"chapters": [{"startTime": 0, "title": "Intro"},]})"));
  server_.Add("/missing.json", HttpRoute().Status(404).Body(R"({"chapters": [{"startTime": 1, "title": "Page"}]})"));
  const auto chapters = FetchChapters(fetch_, server_.Url("/chapters.json"));
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[1].startSeconds, 42.5);
  EXPECT_TRUE(FetchChapters(fetch_, server_.Url("/broken.json")).empty());
  EXPECT_TRUE(FetchChapters(fetch_, server_.Url("/missing.json")).empty());
}

TEST_F(FeedFetch, SearchesTheITunesDirectory) {
  // Leading newlines and a text/javascript type are accepted; the second result has no feedUrl, so
  // only the first is returned, with its JSON escape turned into UTF-8.
  server_.Add("/search", HttpRoute()
                             .Body("\n\n\n{\"resultCount\":2,\"results\":[{\"collectionName\":\"Caf\\u00e9 Show\","
                                   "\"artistName\":\"Example\",\"feedUrl\":\"https://feeds.example.com/cafe\"},"
                                   "{\"collectionName\":\"Only On Apple\",\"artistName\":\"Nobody\"}]}\n")
                             .Header("Content-Type", "text/javascript; charset=utf-8"));
  // Url("") is the base the search path is added to; in the term a space becomes +, & becomes %26
  // and UTF-8 bytes are percent-encoded, then media=podcast and limit=25 follow.
  const auto results = SearchPodcasts(fetch_, server_.Url(""), "caf\xC3\xA9 & co");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].name, "Caf\xC3\xA9 Show");
  EXPECT_EQ(server_.Requests().back().target, "/search?term=caf%C3%A9+%26+co&media=podcast&limit=25");
  // With base /broken the request lands on this route, and its 503 status gives no results.
  server_.Add("/broken/search", HttpRoute().Status(503).Body("{\"results\": []}"));
  EXPECT_TRUE(SearchPodcasts(fetch_, server_.Url("/broken"), "x").empty());
}

}  // namespace
}  // namespace harkwell
