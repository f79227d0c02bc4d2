// The pure rules below the clients: the query encoder, the request paths,
// the service addresses, result labels and station playlists (PLS, M3U, HLS),
// some of them real radio playlists from other players' test suites.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "radio/directory_clients.h"
#include "radio/query_encoding.h"
#include "radio/service_addresses.h"
#include "radio/station_result.h"
#include "radio/stream_playlists.h"

namespace harkwell {
namespace {

// Reads a corpus file whole and in binary, so CRLF endings reach the parsers untouched; a missing
// file fails the test and yields an empty string.
std::string PlaylistFile(const std::string& name) {
  std::ifstream in(std::string(HARKWELL_PLAYLIST_CORPUS) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Letters, digits and - . _ ~ pass through and a space becomes +. Every other byte becomes %XX in
// upper-case hex, one escape per UTF-8 byte, as é (C3 A9) becomes %C3%A9.
TEST(QueryEncoding, FormEncodingOfUtf8) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"Jazz & Blues caf\xC3\xA9", "Jazz+%26+Blues+caf%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a+b/c?d=e#f", "a%2Bb%2Fc%3Fd%3De%23f"},
      {"\xF0\x9F\x8E\xB5", "%F0%9F%8E%B5"},
      {"", ""},
      {"  ", "++"},
  };
  for (const auto& test : cases) EXPECT_EQ(UrlEncodeQuery(test.text), test.encoded) << test.text;
}

// Name and country each add their own key, and a country alone also sorts by click count in
// reverse. The station id is encoded too, so ../ and ? stay inside the last path segment.
TEST(DirectoryRequests, PathsAndQueryKeys) {
  EXPECT_EQ(RadioBrowserSearchPath("jazz", ""), "/json/stations/search?limit=100&hidebroken=true&name=jazz");
  EXPECT_EQ(RadioBrowserSearchPath("", "Germany"),
            "/json/stations/search?limit=100&hidebroken=true&country=Germany&order=clickcount&reverse=true");
  EXPECT_EQ(RadioBrowserSearchPath("rock fm", "United Kingdom"),
            "/json/stations/search?limit=100&hidebroken=true&name=rock+fm&country=United+Kingdom");
  EXPECT_EQ(TuneInSearchPath("Jazz & Blues"), "/Search.ashx?query=Jazz+%26+Blues");
  EXPECT_EQ(IHeartLiveStationsPath("z100"), "/api/v2/content/liveStations?countryCode=US&limit=20&q=z100");
  EXPECT_EQ(IHeartSearchAllPath("z 100"), "/api/v3/search/all?keywords=z+100&startIndex=0&maxRows=20");
  EXPECT_EQ(IHeartStationPath("1469"), "/api/v2/content/liveStations/1469");
  EXPECT_EQ(IHeartStationPath("../../x?y"), "/api/v2/content/liveStations/..%2F..%2Fx%3Fy");
}

// Entries are trimmed and lose a trailing slash. Empty entries, non-http(s) schemes, bare schemes
// and duplicates are dropped, while first-seen order and the scheme's letter case are kept.
TEST(ServiceAddresses, ServerListsAndBases) {
  EXPECT_EQ(SplitServerList(" https://de1.api.radio-browser.info/ ,HTTP://127.0.0.1:8080,,ftp://x,"
                            "https://de1.api.radio-browser.info,file:///etc,https://"),
            (std::vector<std::string>{"https://de1.api.radio-browser.info", "HTTP://127.0.0.1:8080"}));
  EXPECT_TRUE(SplitServerList("").empty());
  // Every trailing slash is stripped, and a base that is not http gives the empty string.
  EXPECT_EQ(NormalizeServiceBase("http://opml.radiotime.com//"), "http://opml.radiotime.com");
  EXPECT_EQ(NormalizeServiceBase("javascript:alert(1)"), "");
  std::vector<std::string> servers{"http://a", "http://b", "http://c", "http://d"};
  // The order is random, so only the set of members is compared, after sorting.
  std::vector<std::string> shuffled = InRandomOrder(servers);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, servers);
}

// A location appears in parentheses only when non-empty, a bitrate in brackets only when positive
// (0 and -1 add nothing), and tabs, newlines and carriage returns become single spaces.
TEST(ResultLabels, LocationAndBitrateOnlyWhenKnown) {
  const struct {
    StationResult result;
    const char* label;
  } cases[] = {
      {{"Radio X", "u", "", "Germany", "MP3", 128, StationSource::kRadioBrowser}, "Radio X (Germany) [128k]"},
      {{"Radio X", "u", "", "", "", 64, StationSource::kRadioBrowser}, "Radio X [64k]"},
      {{"Radio X", "u", "", "Berlin", "", 0, StationSource::kTuneIn}, "Radio X (Berlin)"},
      {{"Radio X", "", "7", "", "", -1, StationSource::kIHeart}, "Radio X"},
      {{"Two\nLines\tTab", "", "7", "A\rB", "", 0, StationSource::kIHeart}, "Two Lines Tab (A B)"},
  };
  for (const auto& test : cases) EXPECT_EQ(ResultLabel(test.result), test.label);
}

// Judged by the extension of the path, in any letter case, with the query ignored. An extension
// inside the query, a trailing slash, or a name that is only ".pls" or ".m3u8" does not count.
TEST(StationPlaylists, PlaylistUrls) {
  const struct {
    const char* url;
    bool playlist;
  } cases[] = {
      {"http://a/listen.pls", true},       {"http://a/LISTEN.M3U", true},
      {"http://a/x.m3u8?token=1", true},   {"http://a/x.mp3?file=list.pls", false},
      {"http://a/x.pls/", false},          {".pls", false},
      {"a.pls", true},                     {".m3u8", false},
      {"http://a/stream", false},          {"", false},
  };
  for (const auto& test : cases) EXPECT_EQ(IsPlaylistUrl(test.url), test.playlist) << test.url;
}

// HLS needs #EXTM3U plus an #EXT-X- tag at the start of a line, with leading blanks allowed.
// #EXTINF alone is ordinary M3U, and #EXT-X- in the middle of a line does not count.
TEST(StationPlaylists, HlsBodies) {
  EXPECT_TRUE(IsHlsBody("#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nseg1.aac\n"));
  EXPECT_TRUE(IsHlsBody("#EXTM3U\r\n  #EXT-X-STREAM-INF:BANDWIDTH=128000\r\nhttp://h/hi.m3u8\r\n"));
  EXPECT_FALSE(IsHlsBody("#EXTM3U\n#EXTINF:-1,Station\nhttp://s/live\n"));
  EXPECT_FALSE(IsHlsBody("[playlist]\nFile1=http://s/live # #EXT-X-\n"));
}

// PLS File keys match in any case and any number, with values trimmed and empty ones skipped.
// Comment lines are skipped, the first http or https line wins, and other schemes or non-playlists
// give the empty string.
TEST(StationPlaylists, FirstStreamOfABody) {
  const struct {
    const char* body;
    const char* url;
  } cases[] = {
      {"[playlist]\nNumberOfEntries=1\nFile1= http://s/live \r\nTitle1=X\n", "http://s/live"},
      {"[Playlist]\r\nFILE1=http://S/Case\r\n", "http://S/Case"},
      {"[playlist]\nFile1=\nFile2=http://s/two\n", "http://s/two"},
      {"#EXTM3U\n#EXTINF:-1,My Station\n  http://s/m3u\t\r\n", "http://s/m3u"},
      {"# comment http://no\nhttps://s/secure\n", "https://s/secure"},
      {"[playlist]\nFile1=\nfile3=http://s/three\n", "http://s/three"},
      {"htt\nftp://s/x\n", ""},
      {"<html>not a playlist</html>", ""},
      {"", ""},
  };
  for (const auto& test : cases) EXPECT_EQ(ExtractFirstStreamUrl(test.body), test.url) << test.body;
}

// A PLS Title names the File of its own number, trimmed, and an empty one falls back to "Stream
// N", as with File2. An #EXTINF title names only the URL after it, a PLS without usable entries
// falls back to M3U lines, and a Latin-1 title comes back as UTF-8.
TEST(StationPlaylists, StreamListsOfWrittenBodies) {
  const struct {
    const char* body;
    std::vector<StreamChoice> choices;
  } cases[] = {
      {"[playlist]\nFile1=\nFile2=http://s/2\nTitle2=\nFile4=http://s/4\nTitle4=  Four  \n",
       {{"http://s/2", "Stream 2"}, {"http://s/4", "Four"}}},
      {"#EXTM3U\n#EXTINF:-1,My Station\nhttp://s/a\nhttp://s/b\n#EXTINF:0,\nhttp://s/c\n",
       {{"http://s/a", "My Station"}, {"http://s/b", "Stream 2"}, {"http://s/c", "Stream 3"}}},
      {"[playlist]\nFile1=\n#EXTINF:1,Fallback\nhttp://s/m\n", {{"http://s/m", "Fallback"}}},
      {"#EXTINF:-1,Latin \xE9t\xE9\nhttp://s/l\n", {{"http://s/l", "Latin \xC3\xA9t\xC3\xA9"}}},
      {"nothing here", {}},
  };
  for (const auto& test : cases) EXPECT_EQ(ParseStreamList(test.body), test.choices) << test.body;
}

TEST(StationPlaylists, RealRadioPlaylists) {
  const std::vector<StreamChoice> soma = ParseStreamList(PlaylistFile("clementine__pls_somafm.pls"));
  ASSERT_EQ(soma.size(), 4u);
  EXPECT_EQ(soma[0].url, "http://streamer-dtc-aa05.somafm.com:80/stream/1018");
  EXPECT_EQ(soma[3].label,
            "SomaFM: Groove Salad (Firewall-friendly 128k mp3) A nicely chilled plate of ambient beats and grooves.");

  // A stray line before "[playlist]" does not hide the section.
  const std::string darker = PlaylistFile("amarok__test.pls");
  EXPECT_EQ(ExtractFirstStreamUrl(darker), "http://85.214.44.27:8000");
  EXPECT_EQ(ParseStreamList(darker).size(), 4u);

  // Lower-case keys and entries that are themselves playlists.
  const std::vector<StreamChoice> absolute = ParseStreamList(PlaylistFile("totem-pl-parser__missing-items.pls"));
  ASSERT_FALSE(absolute.empty());
  EXPECT_EQ(absolute[0], (StreamChoice{"http://network.absoluteradio.co.uk/core/audio/ogg/live.pls?service=vr",
                                       "Absolute Radio (Modem)"}));

  // The single entry keeps its query string, and its label comes from the #EXTINF title.
  const std::string clasica = PlaylistFile("totem-pl-parser__radioclasica.mp3.m3u");
  EXPECT_EQ(ParseStreamList(clasica),
            (std::vector<StreamChoice>{
                {"http://195.10.10.207/rtve/radioclasica.mp3?GKID=8b5081ecad8d11e2973900163e914f68", "Flumotion Stream"}}));
  // An rtsp:// entry is no stream of ours.
  EXPECT_TRUE(ParseStreamList(PlaylistFile("totem-pl-parser__radios-freebox.m3u")).empty());
}

}  // namespace
}  // namespace harkwell
