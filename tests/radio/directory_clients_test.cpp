// The directory clients and the stream resolution against a loopback HTTP
// server through the program's own HTTP client: recorded answers served as the
// services serve them, mirrors that fail in every way, playlists nested four
// deep, HLS, and addresses that must never reach the player.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "net/net_fixture.h"
#include "radio/directory_clients.h"
#include "radio/program_fetch.h"
#include "radio/stream_resolution.h"
#include "support_fakes/loopback_http_server.h"

namespace harkwell::testing {
namespace {

// Reads a recorded service answer from the HARKWELL_DIRECTORY_ANSWERS folder as raw bytes. Binary
// mode keeps byte-order marks and line endings as they were recorded. A missing file fails the
// check with its name but still returns an empty string, so the test goes on and fails at its own
// assertions.
std::string Answer(const std::string& name) {
  std::ifstream in(std::string(HARKWELL_DIRECTORY_ANSWERS) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Json and Text build the same kind of route and differ only in the Content-Type header they send.
HttpRoute Json(std::string body) { return HttpRoute().Header("Content-Type", "application/json").Body(std::move(body)); }
HttpRoute Text(std::string body) { return HttpRoute().Header("Content-Type", "text/plain").Body(std::move(body)); }
// The body is HTML, so a client has to treat the 503 status as the failure and not try to read the
// body as data.
HttpRoute ServiceUnavailable() {
  return HttpRoute().Status(503).Header("Content-Type", "text/html").Body("<html><body><h1>503</h1></body></html>");
}

// Members are built in declaration order. The proxy variables are cleared before the server and
// fetcher exist. The context is built last because it refers to fetch and cancel. Each test gets a
// fresh server and a cancel flag that starts out false.
class DirectoryClients : public ::testing::Test {
 protected:
  // Base is the server root, passed as a mirror or service base. Url builds the address of a
  // single route.
  std::string Base() const { return server.Url(""); }
  std::string Url(const std::string& path) const { return server.Url(path); }
  // Lists the request targets in the order the server received them, so a test can prove which
  // addresses were fetched and which were not.
  std::vector<std::string> Targets() {
    std::vector<std::string> targets;
    for (const SeenRequest& request : server.Requests()) targets.push_back(request.target);
    return targets;
  }

  net::test::ProxyVariablesCleared noProxy;
  LoopbackHttpServer server;
  Fetcher fetch = ProgramFetcher();
  CancelFlag cancel{false};
  FetchContext context{fetch, cancel};
};

// Routes match the query string exactly, so this also pins the order of the parameters the client
// sends: limit, hidebroken, name, then country.
TEST_F(DirectoryClients, RadioBrowserSearchReadsTheRecordedAnswer) {
  server.Add("/json/stations/search?limit=100&hidebroken=true&name=hamburg&country=Germany",
             Json(Answer("radiobrowser4j__stations_search_DE_Hamburg.body.json")));
  const std::vector<StationResult> stations = SearchRadioBrowser(context, {Base()}, "hamburg", "Germany");
  ASSERT_EQ(stations.size(), 94u);
  EXPECT_EQ(stations[0].name, "1000 Hamburg");
  EXPECT_EQ(stations[0].url, "https://stream.laut.fm/1000hamburg");
  const std::vector<SeenRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // Exactly one request was made, and it carries the program's User-Agent.
  EXPECT_EQ(seen[0].Header("User-Agent"), "Harkwell/1.0");
}

// The mirrors fail in three ways, in order: a refused connection, a 503, and JSON that is not a
// list. The loopback server answers last. Each failing mirror is asked once before the search
// moves on.
TEST_F(DirectoryClients, RadioBrowserMirrorsAreTriedUntilOneAnswers) {
  LoopbackHttpServer failing;
  const std::string path = "/json/stations/search?limit=100&hidebroken=true&name=jazz";
  failing.Add(path, ServiceUnavailable());
  LoopbackHttpServer notAList;
  notAList.Add(path, Json(R"({"error":"rate limited"})"));
  // The result's url is taken from url_resolved.
  server.Add(path, Json(R"([{"name":"Jazz","url_resolved":"http://s/jazz"}])"));
  // A port from UnusedLoopbackPort has no listener, so connecting to it is refused.
  const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());

  const auto stations =
      SearchRadioBrowser(context, {refused, failing.Url(""), notAList.Url(""), Base()}, "jazz", "");
  ASSERT_EQ(stations.size(), 1u);
  EXPECT_EQ(stations[0].url, "http://s/jazz");
  EXPECT_EQ(failing.Requests().size(), 1u);
  EXPECT_EQ(notAList.Requests().size(), 1u);

  // An empty list is an answer: the next mirror is not asked.
  LoopbackHttpServer empty;
  empty.Add(path, Json("[]"));
  EXPECT_TRUE(SearchRadioBrowser(context, {empty.Url(""), Base()}, "jazz", "").empty());
  // The count is still the one request from the first search, which proves the empty answer ended
  // this search.
  EXPECT_EQ(server.Requests().size(), 1u);

  // When every mirror fails, or none is given, the search returns an empty list rather than
  // reporting an error.
  EXPECT_TRUE(SearchRadioBrowser(context, {refused, failing.Url("")}, "jazz", "").empty());
  EXPECT_TRUE(SearchRadioBrowser(context, {}, "jazz", "").empty());
}

TEST_F(DirectoryClients, ASilentServerIsAbandonedWhenCancelled) {
  // A Silent route takes the request and never answers, so only the cancel flag can end the wait.
  server.Add("/json/stations/search?limit=100&hidebroken=true&name=slow", HttpRoute().Silent());
  // The vector starts with one element, so finding it empty afterwards proves the search's result
  // was assigned.
  std::vector<StationResult> stations(1);
  std::thread search([&] { stations = SearchRadioBrowser(context, {Base(), Base()}, "slow", ""); });
  // Cancel once the request has reached the server.
  while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  cancel.store(true);
  search.join();
  EXPECT_TRUE(stations.empty());
  EXPECT_EQ(server.Requests().size(), 1u);  // the second mirror is not asked after a cancel
}

// The query is form-encoded: spaces become '+' and '&' becomes %26. Only outlines of type audio
// become stations; the link outline is dropped. The text attribute reads "&amp;amp;", which XML
// decodes to "&amp;" and the client decodes once more to "&". The URL attribute needs only the XML
// decoding.
TEST_F(DirectoryClients, TuneInSearch) {
  server.Add("/Search.ashx?query=Rock+%26+Roll", Text(R"(<?xml version="1.0" encoding="UTF-8"?>
<opml version="1"><head><status>200</status></head><body>
<outline type="link" text="Stations" URL="http://x/Browse.ashx?c=rock&amp;s=1"/>
<outline type="audio" text="Rock &amp;amp; Roll FM" URL="http://x/Tune.ashx?id=s1&amp;formats=mp3" bitrate="128" subtext="Rock"/>
</body></opml>)"));
  const auto stations = SearchTuneIn(context, Base(), "Rock & Roll");
  ASSERT_EQ(stations.size(), 1u);
  EXPECT_EQ(stations[0].name, "Rock & Roll FM");
  EXPECT_EQ(stations[0].url, "http://x/Tune.ashx?id=s1&formats=mp3");

  // A recorded answer with a byte-order mark, as the service sends its XML.
  server.Add("/Search.ashx?query=bucharest", Text(Answer("jellyfin-plugin-tunein__Bucharest.xml")));
  const auto recorded = SearchTuneIn(context, Base(), "bucharest");
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[2].name, "Kiss FM Romania 96.1 (Top 40 & Pop Music)");
  // No entity is left in the URL of a result taken from the recorded answer.
  EXPECT_EQ(recorded[2].url.find("&amp;"), std::string::npos);

  server.Add("/Search.ashx?query=down", ServiceUnavailable());
  EXPECT_TRUE(SearchTuneIn(context, Base(), "down").empty());
  // An empty service base gives no results.
  EXPECT_TRUE(SearchTuneIn(context, "", "anything").empty());
}

// The first search answers without a hits field, so the v3 search is asked. Its result is named
// "callLetters - name", and its numeric id becomes the string "1469". Both requests carry the JSON
// Accept header.
TEST_F(DirectoryClients, IHeartAsksTheSecondSearchWithoutHits) {
  server.Add("/api/v2/content/liveStations?countryCode=US&limit=20&q=z100", Json(R"({"total":0})"));
  server.Add("/api/v3/search/all?keywords=z100&startIndex=0&maxRows=20",
             Json(R"({"results":{"stations":[{"id":1469,"name":"Z100","callLetters":"WHTZ-FM","city":"New York","state":"NY"}]}})"));
  const auto stations = SearchIHeart(context, Base(), "z100");
  ASSERT_EQ(stations.size(), 1u);
  EXPECT_EQ(stations[0].name, "WHTZ-FM - Z100");
  EXPECT_EQ(stations[0].stationId, "1469");
  const std::vector<SeenRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  for (const SeenRequest& request : seen) EXPECT_NE(request.head.find("Accept: application/json"), std::string::npos);

  // With hits, even none, the second search is not asked.
  server.Add("/api/v2/content/liveStations?countryCode=US&limit=20&q=none", Json(R"({"hits":[]})"));
  EXPECT_TRUE(SearchIHeart(context, Base(), "none").empty());
  // A hits field, even an empty one, ends the search after one request, so the count goes from 2
  // to 3.
  EXPECT_EQ(server.Requests().size(), 3u);
}

// The names keep the order the mirror sent them in, here by station count, highest first. A list
// of only failing mirrors gives no value at all, which keeps a failure apart from an empty country
// list.
TEST_F(DirectoryClients, CountriesComeFromTheFirstMirrorThatAnswers) {
  server.Add("/json/countries?hidebroken=true&order=stationcount&reverse=true",
             Json(R"([{"name":"Germany","stationcount":3000},{"name":"Austria","stationcount":400}])"));
  LoopbackHttpServer failing;
  failing.Add("/json/countries?hidebroken=true&order=stationcount&reverse=true", ServiceUnavailable());
  const auto names = LoadCountryNames(context, {failing.Url(""), Base()});
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (std::vector<std::string>{"Germany", "Austria"}));
  EXPECT_FALSE(LoadCountryNames(context, {failing.Url("")}).has_value());
}

// ---- Resolution ------------------------------------------------------------------

TEST_F(DirectoryClients, PlaylistChainsAreFollowedThreeTimes) {
  // The chain is 1.pls → 2.m3u → 3.pls → 4.m3u8 → stream. Resolution fetches three playlists and
  // returns the fourth address unfetched, as Targets shows. Starting from 2.m3u, the third fetch
  // is 4.m3u8, a bare URL list without HLS tags, and that fetch yields /stream.
  server.Add("/1.pls", Text("[playlist]\nNumberOfEntries=1\nFile1=" + Url("/2.m3u") + "\n"));
  server.Add("/2.m3u", Text("#EXTM3U\n#EXTINF:-1,Two\n" + Url("/3.pls?x=1") + "\n"));
  server.Add("/3.pls?x=1", Text("[playlist]\nFile1=" + Url("/4.m3u8") + "\n"));
  server.Add("/4.m3u8", Text(Url("/stream") + "\n"));
  EXPECT_EQ(ResolvePlaylistUrl(context, Url("/1.pls")), Url("/4.m3u8"));
  EXPECT_EQ(Targets(), (std::vector<std::string>{"/1.pls", "/2.m3u", "/3.pls?x=1"}));

  // Three deep, the stream itself comes out.
  EXPECT_EQ(ResolvePlaylistUrl(context, Url("/2.m3u")), Url("/stream"));
}

TEST_F(DirectoryClients, ResolutionOfRadioBrowserResults) {
  // The empty File1 is skipped and File2 supplies the stream.
  server.Add("/live.pls", Text("[playlist]\nFile1=\nFile2=" + Url("/live") + "\nTitle2=Live\n"));
  server.Add("/hls.m3u8", Text("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" +
                               Url("/segment1.aac") + "\n"));
  server.Add("/to-file.pls", Text("[playlist]\nFile1=file:///etc/passwd\n"));
  server.Add("/concat.m3u", Text("concat:http://a|http://b\n"));
  server.Add("/gone.pls", ServiceUnavailable());
  server.AddRedirect("/redirected.pls", 302, "file:///etc/passwd");
  // A playlist that fails to load, or holds nothing usable, leaves its own URL as the answer. An
  // empty answer means the address is refused and must not be played.
  const struct {
    std::string url;
    std::string resolved;
  } cases[] = {
      {Url("/plain-stream"), Url("/plain-stream")},  // not a playlist: not fetched
      {Url("/live.pls"), Url("/live")},
      {Url("/hls.m3u8"), Url("/hls.m3u8")},           // HLS is the stream itself
      {Url("/to-file.pls"), ""},                      // a playlist leading to a file is refused
      {Url("/concat.m3u"), Url("/concat.m3u")},       // no stream in it: the playlist itself stays
      {Url("/gone.pls"), Url("/gone.pls")},
      {Url("/redirected.pls"), Url("/redirected.pls")},  // the redirect to file: is not followed
      {"file:///etc/passwd", ""},
      {"concat:" + Url("/a") + "|" + Url("/b"), ""},
      {"av://x", ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.url);
    StationResult result;
    result.url = test.url;
    EXPECT_EQ(ResolveStationUrl(context, result), test.resolved);
  }
  // The plain stream is recognised without a request, because only playlist addresses are fetched.
  for (const std::string& target : Targets()) EXPECT_NE(target, "/plain-stream");
}

TEST_F(DirectoryClients, TuneInStreamChoices) {
  // Each line of the Tune answer is a choice labelled by its line number, so /c is "Stream 4". The
  // duplicate /a is dropped, and /b.pls, which has no route, gives no choice.
  server.Add("/Tune.ashx?id=s1", Text(Url("/a") + "\n" + Url("/b.pls") + "\n" + Url("/a") + "\n" + Url("/c") + "\n"));
  server.Add("/Tune.ashx?id=s2", Text(Url("/nested.pls") + "\n"));
  // A single nested PLS is expanded into its entries. A Title names its entry, and an untitled
  // entry falls back to "Stream" plus its number.
  server.Add("/nested.pls", Text("[playlist]\nFile1=" + Url("/n1") + "\nTitle1=High\nFile2=" + Url("/n2") + "\n"));
  server.Add("/Tune.ashx?id=s3", Text(Url("/only.m3u8") + "\n"));
  // An HLS master playlist stays one choice under its own URL; its variant is not taken.
  server.Add("/only.m3u8", Text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n" + Url("/low.m3u8") + "\n"));
  server.Add("/Tune.ashx?id=s4", ServiceUnavailable());
  // A failed Tune fetch and an answer holding only a file: address both give no choices.
  server.Add("/Tune.ashx?id=s5", Text("file:///etc/passwd\n"));
  const struct {
    std::string url;
    std::vector<StreamChoice> choices;
  } cases[] = {
      {Url("/Tune.ashx?id=s1"), {{Url("/a"), "Stream 1"}, {Url("/c"), "Stream 4"}}},
      {Url("/Tune.ashx?id=s2"), {{Url("/n1"), "High"}, {Url("/n2"), "Stream 2"}}},
      {Url("/Tune.ashx?id=s3"), {{Url("/only.m3u8"), "Stream 1"}}},
      {Url("/Tune.ashx?id=s4"), {}},
      {Url("/Tune.ashx?id=s5"), {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.url);
    StationResult result;
    result.source = StationSource::kTuneIn;
    result.url = test.url;
    EXPECT_EQ(StreamChoices(context, {}, result), test.choices);
  }
}

TEST_F(DirectoryClients, IHeartStreamChoicesWithPlaylistsResolved) {
  // Shoutcast and secure Shoutcast carry the same URL and give one choice. The PLS address is
  // replaced by its first entry, the HLS address is kept as it is, and the rtmp address gives
  // nothing.
  server.Add("/api/v2/content/liveStations/1469", Json(R"({"hits":[{"id":1469,"streams":{
      "shoutcast_stream":")" + Url("/sc") + R"(","secure_shoutcast_stream":")" + Url("/sc") + R"(",
      "pls_stream":")" + Url("/z.pls") + R"(","hls_stream":")" + Url("/z.m3u8") + R"(",
      "flv_stream":"rtmp://flash/z"}}]})"));
  server.Add("/z.pls", Text("[playlist]\nFile1=" + Url("/z-from-pls") + "\n"));
  server.Add("/z.m3u8", Text("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg.aac\n"));
  // A station whose hit has no streams gives no choices.
  server.Add("/api/v2/content/liveStations/7", Json(R"({"hits":[{"id":7,"name":"No streams"}]})"));
  StationResult result;
  result.source = StationSource::kIHeart;
  result.stationId = "1469";
  RadioServices services;
  services.iHeartBase = Base();
  EXPECT_EQ(StreamChoices(context, services, result),
            (std::vector<StreamChoice>{{Url("/sc"), "Shoutcast"}, {Url("/z-from-pls"), "PLS"}, {Url("/z.m3u8"), "HLS"}}));
  result.stationId = "7";
  EXPECT_TRUE(StreamChoices(context, services, result).empty());
  for (const SeenRequest& request : server.Requests()) {
    // Only the service's API requests are held to the JSON Accept header; the playlist fetches are
    // not checked.
    if (request.target.starts_with("/api/")) {
      EXPECT_NE(request.head.find("Accept: application/json"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace harkwell::testing
