// Fetching into memory against a real loopback server: bodies and statuses,
// refused requests, time-outs, the size cap, cancellation, gzip, the proxy
// variables and concurrent callers.
#include <chrono>
#include <thread>

#include "net_fixture.h"

namespace harkwell::net::test {
namespace {

using harkwell::testing::HttpRoute;

using namespace std::chrono_literals;

TEST_F(NetTest, FetchReturnsBodyStatusAndHeadersAndSendsAgentAndExtraHeaders) {
  server.Add("/stations.json", HttpRoute().Header("Content-Type", "application/json").Header("X-Total", "3").Body("[1,2,3]"));
  HttpRequest request = Get("/stations.json");
  request.headers = {"Accept: application/vnd.github+json", "X-GitHub-Api-Version: 2022-11-28"};
  HttpResponse response = Fetch(request);

  EXPECT_TRUE(response.Succeeded()) << response.detail;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "[1,2,3]");
  EXPECT_EQ(response.bodyBytes, 7u);
  EXPECT_EQ(response.contentType, "application/json");
  EXPECT_EQ(response.contentLength, 7);
  EXPECT_EQ(response.Header("x-total"), "3");
  EXPECT_EQ(response.finalUrl, request.url);
  EXPECT_EQ(response.redirectCount, 0);
  EXPECT_EQ(response.permanentUrl, "");
  auto seen = RequestsFor("/stations.json");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("User-Agent"), "Harkwell/1.0");
  EXPECT_EQ(seen[0].Header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(seen[0].Header("X-GitHub-Api-Version"), "2022-11-28");
}

TEST_F(NetTest, ErrorStatusesComeBackWithTheirBodyAndAreNotTransportFailures) {
  for (int status : {404, 503, 401}) {
    const std::string path = "/status" + std::to_string(status);
    server.Add(path, HttpRoute().Status(status).Body("page for " + std::to_string(status)));
    HttpResponse response = Fetch(Get(path));
    EXPECT_EQ(response.failure, FailureKind::None) << status << ": " << response.detail;
    EXPECT_TRUE(response.Complete());
    EXPECT_FALSE(response.Succeeded());
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.body, "page for " + std::to_string(status));
  }
}

TEST_F(NetTest, RequestsThatMustNotBeSentAreRefusedBeforeContactingAnyone) {
  const std::atomic<bool> alreadyCancelled = true;
  const struct {
    std::string url;
    std::vector<std::string> headers;
    const std::atomic<bool>* cancel;
    FailureKind expected;
  } cases[] = {
      {"file:///etc/passwd", {}, nullptr, FailureKind::BadScheme},
      {"FILE:///etc/passwd", {}, nullptr, FailureKind::BadScheme},
      {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/", {}, nullptr, FailureKind::BadScheme},
      {"gopher://127.0.0.1/", {}, nullptr, FailureKind::BadScheme},
      {"", {}, nullptr, FailureKind::BadScheme},
      {"http://", {}, nullptr, FailureKind::Other},
      {server.Url("/ok has space"), {}, nullptr, FailureKind::Other},
      {server.Url("/ok"), {"X-Key: a\r\nX-Injected: b"}, nullptr, FailureKind::Other},
      {server.Url("/ok"), {}, &alreadyCancelled, FailureKind::Cancelled},
  };
  for (const auto& c : cases) {
    HttpRequest request = Get("/ok");
    request.url = c.url;
    request.headers = c.headers;
    request.cancel = c.cancel;
    HttpResponse response = Fetch(request);
    EXPECT_EQ(response.failure, c.expected) << c.url << ": " << response.detail;
    EXPECT_FALSE(response.detail.empty()) << c.url;
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NetTest, RefusedConnectionIsAConnectFailure) {
  HttpRequest request = Get("/");
  request.url = "http://127.0.0.1:" + std::to_string(harkwell::testing::UnusedLoopbackPort()) + "/";
  HttpResponse response = Fetch(request);
  EXPECT_EQ(response.failure, FailureKind::Connect) << response.detail;
  EXPECT_EQ(response.status, 0);
}

TEST_F(NetTest, SilentOrStalledServersTimeOut) {
  server.Add("/silent", HttpRoute().Silent());
  server.Add("/stalls", HttpRoute().Body(std::string(4000, 'x')).Chunks(1000, 3s));
  const struct {
    const char* path;
    long totalSeconds;
    long stallSeconds;
  } cases[] = {
      {"/silent", 1, 30},  // the whole-request limit
      {"/stalls", 0, 1},   // no whole-request limit: the stall limit ends it
  };
  for (const auto& c : cases) {
    HttpRequest request = Get(c.path);
    request.totalTimeoutSeconds = c.totalSeconds;
    request.stallSeconds = c.stallSeconds;
    HttpResponse response = Fetch(request);
    EXPECT_EQ(response.failure, FailureKind::Timeout) << c.path << ": " << response.detail;
  }
}

TEST_F(NetTest, BodiesOverTheCapFailWithoutBufferingMoreThanTheCap) {
  const std::string big(200'000, 'a');
  server.Add("/announced", HttpRoute().Body(big));
  server.Add("/unannounced", HttpRoute().Body(big).NoLength());
  server.Add("/bomb", HttpRoute().Body(std::string(2'000'000, '\0')).Gzip());  // a few kilobytes on the wire
  server.Add("/exact", HttpRoute().Body(std::string(100'000, 'b')));
  const struct {
    const char* path;
    FailureKind expected;
  } cases[] = {
      {"/announced", FailureKind::TooLarge},
      {"/unannounced", FailureKind::TooLarge},
      {"/bomb", FailureKind::TooLarge},
      {"/exact", FailureKind::None},
  };
  for (const auto& c : cases) {
    HttpRequest request = Get(c.path);
    request.maxBodyBytes = 100'000;
    HttpResponse response = Fetch(request);
    EXPECT_EQ(response.failure, c.expected) << c.path << ": " << response.detail;
    EXPECT_LE(response.body.size(), 100'000u) << c.path;
  }
}

TEST_F(NetTest, CancelFromAnotherThreadEndsAWaitingFetch) {
  server.Add("/silent", HttpRoute().Silent());
  std::atomic<bool> cancel = false;
  HttpRequest request = Get("/silent");
  request.cancel = &cancel;
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  HttpResponse response = Fetch(request);  // the 20 s limit would say Timeout
  canceller.join();
  EXPECT_EQ(response.failure, FailureKind::Cancelled) << response.detail;
}

TEST_F(NetTest, GzipBodiesAreDecoded) {
  const std::string text = R"({"name":"Jazz FM","tags":"jazz,jazz,jazz,jazz"})";
  server.Add("/gzip", HttpRoute().Header("Content-Type", "application/json").Body(text).Gzip());
  HttpResponse response = Fetch(Get("/gzip"));
  EXPECT_TRUE(response.Succeeded()) << response.detail;
  EXPECT_EQ(response.body, text);
  EXPECT_EQ(response.Header("Content-Encoding"), "gzip");
  EXPECT_NE(RequestsFor("/gzip").at(0).Header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(NetTest, TheHttpProxyVariableIsHonoured) {
  server.Add("/list", HttpRoute().Body("through the proxy"));
  setenv("http_proxy", server.Url("").c_str(), 1);  // restored by the fixture
  HttpRequest request = Get("/list");
  request.url = "http://directory.invalid/list";  // never resolved: the proxy is asked
  HttpResponse response = Fetch(request);
  EXPECT_TRUE(response.Succeeded()) << response.detail;
  EXPECT_EQ(response.body, "through the proxy");
  EXPECT_EQ(RequestsFor("http://directory.invalid/list").size(), 1u);
}

TEST_F(NetTest, ManyThreadsFetchAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kFetches = 5;
  for (int thread = 0; thread < kThreads; ++thread) {
    server.Add("/t" + std::to_string(thread), HttpRoute().Body(std::string(10'000, static_cast<char>('a' + thread))));
  }
  std::atomic<int> good = 0;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      for (int fetch = 0; fetch < kFetches; ++fetch) {
        HttpResponse response = Fetch(Get("/t" + std::to_string(thread)));
        if (response.Succeeded() && response.body == std::string(10'000, static_cast<char>('a' + thread))) ++good;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, kThreads * kFetches);
}

}  // namespace
}  // namespace harkwell::net::test
