// The Data API search against a loopback server answering as the API does:
// pretty-printed JSON with each item's id before its snippet, HTML-escaped
// titles, page tokens, and a 403 quotaExceeded that sends the search to
// yt-dlp instead.
#include "youtube/api_search.h"

#include <gtest/gtest.h>

#include "support_fakes/loopback_http_server.h"
#include "youtube/program_fetch.h"
#include "youtube/youtube_search.h"
#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using testing::FakeYtdlp;
using testing::HttpRoute;
using testing::LoopbackHttpServer;
using testing::TemporaryFolder;

// These routes match what ApiSearch builds for query "q" and key "KEY" with no page token: part,
// type, maxResults, q, key, in that order.
constexpr const char* kSearchPath = "/youtube/v3/search";
constexpr const char* kQuery = "?part=snippet&type=video&maxResults=25&q=q&key=KEY";

// Two items the way the API pretty-prints them: "id" before "snippet".
const char* const kFirstPage = R"({
  "kind": "youtube#searchListResponse",
  "etag": "x",
  "nextPageToken": "CBkQAA",
  "regionCode": "FR",
  "pageInfo": {
    "totalResults": 1000000,
    "resultsPerPage": 2
  },
  "items": [
    {
      "kind": "youtube#searchResult",
      "etag": "e1",
      "id": {
        "kind": "youtube#video",
        "videoId": "first000001"
      },
      "snippet": {
        "publishedAt": "2020-01-01T00:00:00Z",
        "channelId": "UC1",
        "title": "Rock &amp; Roll &quot;Live&quot; &#39;93 &lt;HD&gt; &#x1F3B5; &bogus; &",
        "description": "first",
        "channelTitle": "Caf\u00e9 &amp; Co",
        "liveBroadcastContent": "none"
      }
    },
    {
      "kind": "youtube#searchResult",
      "etag": "e2",
      "id": {
        "kind": "youtube#video",
        "videoId": "second00002"
      },
      "snippet": {
        "title": "Second",
        "channelTitle": "Other"
      }
    },
    {
      "kind": "youtube#searchResult",
      "id": {
        "kind": "youtube#channel",
        "channelId": "UCskipped"
      },
      "snippet": {
        "title": "A channel, not a video"
      }
    }
  ]
})";

// The 403 body is the refusal that, in the last test, sends YouTubeSearch to yt-dlp.
const char* const kQuotaExceeded = R"({
  "error": {
    "code": 403,
    "message": "The request cannot be completed because you have exceeded your quota.",
    "errors": [
      {
        "message": "The request cannot be completed because you have exceeded your quota.",
        "domain": "youtube.quota",
        "reason": "quotaExceeded"
      }
    ]
  }
})";

// The fixture holds a loopback server whose routes are keyed by the full request target.
class ApiSearchTest : public ::testing::Test {
 protected:
  // Json builds a route with the given status, a JSON Content-Type header and the body.
  static HttpRoute Json(int status, std::string body) {
    return HttpRoute().Status(status).Header("Content-Type", "application/json; charset=UTF-8").Body(std::move(body));
  }
  // Targets lists the targets the server has received, in order. Tests count them to see how often
  // the API was asked.
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const testing::SeenRequest& request : server_.Requests()) targets.push_back(request.target);
    return targets;
  }
  // The base has no path; ApiSearch appends /youtube/v3/search itself.
  std::string Base() const { return server_.Url(""); }

  LoopbackHttpServer server_;
};

// Letters, digits and ~-._ stay as they are, and everything else is percent-encoded from its UTF-8
// bytes: é becomes %C3%A9 and + becomes %2B. A non-empty page token comes last. Entities are
// decoded one level deep, and &nbsp; becomes U+00A0. &#0;, a surrogate and 1114112 (0x110000, past
// the last code point) are left as written, as are unknown names and bare ampersands.
TEST(ApiSearchText, EncodesTheRequestAndDecodesEntities) {
  EXPECT_EQ(PercentEncode("a b&c=d/é~-._"), "a%20b%26c%3Dd%2F%C3%A9~-._");
  EXPECT_EQ(ApiSearchUrl("http://127.0.0.1:9/", "rock & roll", "K+1", ""),
            "http://127.0.0.1:9/youtube/v3/search?part=snippet&type=video&maxResults=25&q=rock%20%26%20roll&key=K%2B1");
  EXPECT_TRUE(ApiSearchUrl("https://api", "x", "k", "CBk=").ends_with("&q=x&key=k&pageToken=CBk%3D"));
  EXPECT_EQ(DecodeHtmlEntities("&amp;amp; &#65;&#x42; &#0; &#xD800; &#1114112; &nbsp;&unknown; a&b &"),
            "&amp; AB &#0; &#xD800; &#1114112; \xc2\xa0&unknown; a&b &");
}

TEST(ApiSearchText, PairsEachIdWithItsOwnSnippetWhateverTheKeyOrder) {
  const auto page = ParseApiSearchAnswer(kFirstPage);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->nextPageToken, "CBkQAA");
  ASSERT_EQ(page->results.size(), 2u);
  EXPECT_EQ(page->results[0].id, "first000001");
  EXPECT_EQ(page->results[0].title, "Rock & Roll \"Live\" '93 <HD> 🎵 &bogus; &");
  EXPECT_EQ(page->results[0].channel, "Café & Co");
  EXPECT_EQ(page->results[1].id, "second00002");
  EXPECT_EQ(page->results[1].title, "Second");
  // Each of these must give either no page or a page with no results; the test accepts both.
  for (const char* unreadable : {"", "[]", "{\"items\": {}}", "{\"kind\": \"x\"}", "{\"items\": [1, \"x\", {\"id\": 5}]",
                                 "not json"}) {
    const auto parsed = ParseApiSearchAnswer(unreadable);
    EXPECT_TRUE(!parsed || parsed->results.empty()) << unreadable;
  }
}

// The query "café" travels as caf%C3%A9. The second page's answer has no nextPageToken, so its
// token is empty, which marks the last page.
TEST_F(ApiSearchTest, ReadsPagesFromTheServerWithTheKeyAndPageToken) {
  const std::string first = std::string(kSearchPath) + "?part=snippet&type=video&maxResults=25&q=caf%C3%A9&key=KEY";
  server_.Add(first, Json(200, kFirstPage));
  server_.Add(first + "&pageToken=CBkQAA",
              Json(200, R"({"items": [{"id": {"videoId": "third000003"}, "snippet": {"title": "Third"}}]})"));
  const auto page = ApiSearch(FetchWithProgramClient, Base(), "KEY", "café", "", nullptr);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->results.size(), 2u);
  const auto second = ApiSearch(FetchWithProgramClient, Base(), "KEY", "café", page->nextPageToken, nullptr);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->results.size(), 1u);
  EXPECT_EQ(second->results[0].title, "Third");
  EXPECT_EQ(second->nextPageToken, "");
  EXPECT_EQ(Targets(), (std::vector<std::string>{first, first + "&pageToken=CBkQAA"}));
  EXPECT_EQ(server_.Requests()[0].Header("Accept"), "application/json");
}

// The tokens select routes: "" hits the 403 refusal, "empty" an answer with no items, "garbage" an
// HTML body, and "cut" a body cut after 100 bytes. "unknown" matches no route. A 200 answer with
// no items also fails.
TEST_F(ApiSearchTest, ARefusalOrAnUnreadableAnswerFailsTheApiSearch) {
  const std::string search = std::string(kSearchPath) + kQuery;
  server_.Add(search, Json(403, kQuotaExceeded));
  server_.Add(search + "&pageToken=empty", Json(200, "{\"items\": []}"));
  server_.Add(search + "&pageToken=garbage", HttpRoute().Body("<html>oops</html>"));
  server_.Add(search + "&pageToken=cut", Json(200, kFirstPage).CutAfter(100));
  for (const char* token : {"", "empty", "garbage", "cut", "unknown"}) {
    EXPECT_FALSE(ApiSearch(FetchWithProgramClient, Base(), "KEY", "q", token, nullptr)) << token;
  }
  // A port nothing listens on gives a connection failure, which fails the search.
  EXPECT_FALSE(ApiSearch(FetchWithProgramClient, "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()),
                         "KEY", "q", "", nullptr));
  // An empty fetch function or an empty key fails the search without a result.
  EXPECT_FALSE(ApiSearch({}, Base(), "KEY", "q", "", nullptr));
  EXPECT_FALSE(ApiSearch(FetchWithProgramClient, Base(), "", "q", "", nullptr));
}

// The fake yt-dlp is set to return three results, so its answers can be told apart from the API's
// two.
TEST_F(ApiSearchTest, TheSearchUsesTheApiWhenItAnswersAndYtdlpWhenItRefuses) {
  TemporaryFolder folder;
  FakeYtdlp ytdlp(folder.Path());
  ytdlp.SetScenario({{"searchTotal", 3}});
  SearchServices services{ytdlp.Program(), "KEY", Base(), FetchWithProgramClient, nullptr};
  const std::string search = std::string(kSearchPath) + kQuery;

  server_.Add(search, Json(200, kFirstPage));
  SearchOutcome outcome = YouTubeSearch({"q", "", 0, {}}, services);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.results.size(), 2u);
  EXPECT_EQ(outcome.nextPageToken, "CBkQAA");
  // The API answered, so yt-dlp was not run.
  EXPECT_TRUE(ytdlp.Calls().empty());

  // The quota is spent: the same search goes to yt-dlp, and so does its
  // next page, without asking the API for a yt-dlp page.
  server_.Add(search, Json(403, kQuotaExceeded));
  // Two targets in total means the refused request was the only second API call. A yt-dlp page
  // carries no page token.
  outcome = YouTubeSearch({"q", "", 0, {}}, services);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.results.size(), 3u);
  EXPECT_EQ(outcome.results[0].id, "vid00000001");
  EXPECT_EQ(outcome.nextPageToken, "");
  EXPECT_EQ(ytdlp.Calls().size(), 1u);
  EXPECT_EQ(Targets().size(), 2u);

  // Without a key the API is never asked.
  services.apiKey.clear();
  // The count stays at two, so the keyless search reached yt-dlp without a request to the server.
  EXPECT_TRUE(YouTubeSearch({"q", "", 0, {}}, services).succeeded);
  EXPECT_EQ(Targets().size(), 2u);
}

}  // namespace
}  // namespace harkwell
