// The Data API search against a loopback server answering as the API does:
// pretty-printed JSON with each item's id before its snippet, HTML-escaped
// titles, page tokens, and a 403 quotaExceeded that sends the search to
// yt-dlp instead.
#include "youtube/api_search.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <mutex>

#include "audio_decode/http_test_server.h"
#include "youtube/youtube_search.h"
#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using audio::test::HttpTestServer;
using testing::FakeYtdlp;
using testing::TemporaryFolder;

// A plain GET, standing in for the program's HTTP client.
FetchedAnswer CurlFetch(const std::string& url, const std::atomic<bool>*) {
  FetchedAnswer answer;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (curl_easy_perform(curl) == CURLE_OK) {
    answer.received = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  }
  curl_easy_cleanup(curl);
  return answer;
}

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

class ApiSearchTest : public ::testing::Test {
 protected:
  // The API's answers by page token; every request target is kept.
  void Serve(std::map<std::string, HttpTestServer::Reply> pages) {
    server_.AddHandler("/youtube/v3/search", [this, pages](const std::string& target) {
      {
        std::lock_guard lock(mutex_);
        targets_.push_back(target);
      }
      const auto token = target.find("pageToken=");
      const std::string page = token == std::string::npos ? "" : target.substr(token + 10);
      const auto found = pages.find(page);
      return found == pages.end() ? HttpTestServer::Reply{400, "application/json", "{}"} : found->second;
    });
  }
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  std::string Base() const { return server_.Url(""); }

  HttpTestServer server_;
  std::mutex mutex_;
  std::vector<std::string> targets_;
};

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
  for (const char* unreadable : {"", "[]", "{\"items\": {}}", "{\"kind\": \"x\"}", "{\"items\": [1, \"x\", {\"id\": 5}]",
                                 "not json"}) {
    const auto parsed = ParseApiSearchAnswer(unreadable);
    EXPECT_TRUE(!parsed || parsed->results.empty()) << unreadable;
  }
}

TEST_F(ApiSearchTest, ReadsPagesFromTheServerWithTheKeyAndPageToken) {
  Serve({{"", {200, "application/json; charset=UTF-8", kFirstPage}},
         {"CBkQAA", {200, "application/json", R"({"items": [{"id": {"videoId": "third000003"},)"
                                              R"( "snippet": {"title": "Third"}}]})"}}});
  const auto first = ApiSearch(CurlFetch, Base(), "KEY", "café", "", nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->results.size(), 2u);
  const auto second = ApiSearch(CurlFetch, Base(), "KEY", "café", first->nextPageToken, nullptr);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->results.size(), 1u);
  EXPECT_EQ(second->results[0].title, "Third");
  EXPECT_EQ(second->nextPageToken, "");
  const auto targets = Targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=caf%C3%A9&key=KEY");
  EXPECT_EQ(targets[1], targets[0] + "&pageToken=CBkQAA");
}

TEST_F(ApiSearchTest, ARefusalOrAnUnreadableAnswerFailsTheApiSearch) {
  Serve({{"", {403, "application/json", kQuotaExceeded}},
         {"empty", {200, "application/json", "{\"items\": []}"}},
         {"garbage", {200, "text/html", "<html>oops</html>"}}});
  for (const char* token : {"", "empty", "garbage", "unknown"}) {
    EXPECT_FALSE(ApiSearch(CurlFetch, Base(), "KEY", "q", token, nullptr)) << token;
  }
  EXPECT_FALSE(ApiSearch(CurlFetch, "http://127.0.0.1:" + std::to_string(audio::test::UnusedPort()), "KEY", "q", "",
                         nullptr));
  EXPECT_FALSE(ApiSearch({}, Base(), "KEY", "q", "", nullptr));
}

TEST_F(ApiSearchTest, TheSearchUsesTheApiWhenItAnswersAndYtdlpWhenItRefuses) {
  TemporaryFolder folder;
  FakeYtdlp ytdlp(folder.Path());
  ytdlp.SetScenario({{"searchTotal", 3}});
  SearchServices services{ytdlp.Program(), "KEY", Base(), CurlFetch, nullptr};

  Serve({{"", {200, "application/json", kFirstPage}}});
  SearchOutcome outcome = YouTubeSearch({"q", "", 0, {}}, services);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.results.size(), 2u);
  EXPECT_EQ(outcome.nextPageToken, "CBkQAA");
  EXPECT_TRUE(ytdlp.Calls().empty());

  Serve({{"", {403, "application/json", kQuotaExceeded}}});
  outcome = YouTubeSearch({"q", "", 0, {}}, services);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.results.size(), 3u);
  EXPECT_EQ(outcome.results[0].id, "vid00000001");
  EXPECT_EQ(outcome.nextPageToken, "");
  EXPECT_EQ(ytdlp.Calls().size(), 1u);

  // Without a key the API is never asked.
  const std::size_t asked = Targets().size();
  services.apiKey.clear();
  EXPECT_TRUE(YouTubeSearch({"q", "", 0, {}}, services).succeeded);
  EXPECT_EQ(Targets().size(), asked);
}

}  // namespace
}  // namespace harkwell
