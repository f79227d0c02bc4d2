// The directories' answers read into results: recorded answers of the real
// services (Radio Browser's JSON, TuneIn's OPML) and answers written here for
// the cases that break text scanners (escapes, entities, nesting, nulls).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "radio/iheart_answers.h"
#include "radio/radio_browser_answers.h"
#include "radio/tunein_answers.h"
#include "radio/url_text.h"

namespace harkwell {
namespace {

// Reads a recorded answer byte for byte from the folder named by HARKWELL_DIRECTORY_ANSWERS. A
// missing file fails the test but still returns empty text, so the checks after it run.
std::string Answer(const std::string& name) {
  std::ifstream in(std::string(HARKWELL_DIRECTORY_ANSWERS) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The station names in order, so whole lists can be compared.
std::vector<std::string> Names(const std::vector<StationResult>& stations) {
  std::vector<std::string> names;
  for (const StationResult& station : stations) names.push_back(station.name);
  return names;
}

// ---- Radio Browser -----------------------------------------------------------

TEST(RadioBrowserAnswers, RecordedSearchAnswersGiveEveryNamedStationWithAUrl) {
  // Each recorded file with the number of stations left after unnamed and URL-less entries are
  // skipped.
  const struct {
    const char* file;
    std::size_t stations;
  } cases[] = {
      {"radiobrowser4j__stations_all_p0.body.json", 126},  // two names are only blanks
      {"radiobrowser4j__stations_byname_pop_p0.body.json", 128},
      {"radiobrowser4j__stations_search_DE_Hamburg.body.json", 94},
      {"radiobrowser4j__stations_broken_5.body.json", 5},
      {"radiobrowser4j__stations_search_DE_Hamburg_emptypage.body.json", 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.file);
    const ParsedStations parsed = ParseRadioBrowserStations(Answer(test.file));
    EXPECT_EQ(parsed.outcome, JsonListOutcome::kComplete);
    EXPECT_EQ(parsed.stations.size(), test.stations);
    // Every kept station has a trimmed name, a non-empty URL and the Radio Browser source.
    for (const StationResult& station : parsed.stations) {
      EXPECT_EQ(station.name, TrimmedText(station.name));
      EXPECT_FALSE(station.url.empty());
      EXPECT_EQ(station.source, StationSource::kRadioBrowser);
    }
  }
}

TEST(RadioBrowserAnswers, RecordedStationsKeepTheirFields) {
  const ParsedStations all = ParseRadioBrowserStations(Answer("radiobrowser4j__stations_all_p0.body.json"));
  ASSERT_FALSE(all.stations.empty());
  // The name arrives as "\tArrow Classic Rock".
  EXPECT_EQ(all.stations[0].name, "Arrow Classic Rock");
  EXPECT_EQ(all.stations[0].url, "http://stream.gal.io/arrow");
  EXPECT_EQ(all.stations[0].location, "The Netherlands");
  EXPECT_EQ(all.stations[0].codec, "MP3");
  EXPECT_EQ(all.stations[0].bitrateKbps, 192);

  // An empty "url_resolved" falls back to "url", a playlist left for resolution.
  const ParsedStations broken = ParseRadioBrowserStations(Answer("radiobrowser4j__stations_broken_5.body.json"));
  ASSERT_EQ(broken.stations.size(), 5u);
  EXPECT_EQ(broken.stations[3].name, "Retrogression Radio Network");
  EXPECT_EQ(broken.stations[3].url, "http://s2.radio.co/s67e35ed32/listen.m3u");
  EXPECT_EQ(broken.stations[2].name, "\xE6\xB8\x85\xE4\xB8\xB0\xE8\x9E\x8D\xE5\xAA\x92\xE5\xB9\xBF\xE6\x92\xAD "
                                     "\xE6\xBF\xAE\xE9\x98\xB3\xE7\xBB\x8F\xE5\x85\xB8\xE8\xB0\x83\xE9\xA2\x91" "1038");

  // Both stations in this sample keep their first URL field, "url_resolved", rather than falling
  // back to "url".
  const ParsedStations sample = ParseRadioBrowserStations(Answer("radiobrowser-cpp__stations.json"));
  ASSERT_EQ(sample.stations.size(), 2u);
  EXPECT_EQ(sample.stations[0].url, "https://stream.example.com/jazz_128.mp3");  // not its .pls "url"
  EXPECT_EQ(sample.stations[1].name, "Legacy Station");
  EXPECT_EQ(sample.stations[1].url, "http://legacy.example.org:8000/live");
}

TEST(RadioBrowserAnswers, WrittenAnswersAreDecodedNotScanned) {
  // Each answer holds one station written to break a text scanner, with the fields the decoder
  // must produce.
  const struct {
    const char* json;
    const char* name;
    const char* url;
    const char* location;
    int bitrate;
  } cases[] = {
      {R"([{"name":"Say \"Hi\" FM","url_resolved":"http://a/1"}])", "Say \"Hi\" FM", "http://a/1", "", 0},
      {R"([{"name":"\tTabbed\t Radio \n","url":"http://a/2"}])", "Tabbed\t Radio", "http://a/2", "", 0},
      {R"([{"name":"Caf\u00e9 \ud83c\udfb5","url":"http://a/3","country":"Fran\u00e7e"}])",
       "Caf\xC3\xA9 \xF0\x9F\x8E\xB5", "http://a/3", "Fran\xC3\xA7" "e", 0},
      {R"([{"name":"Null Fields","url_resolved":null,"url":"http://a/4","country":null,"codec":null,"bitrate":null}])",
       "Null Fields", "http://a/4", "", 0},
      {R"([{"name":"Empty Resolved","url_resolved":"","url":"http://a/5.pls","bitrate":"128 kbps"}])",
       "Empty Resolved", "http://a/5.pls", "", 128},
      {R"([{"bitrate":96.7,"extra":{"name":"inner","url":"http://inner"},"name":"Outer","url":"http://a/6"}])",
       "Outer", "http://a/6", "", 96},
      {R"([{"name":"First","name":"Second","url":"http://a/7"}])", "First", "http://a/7", "", 0},
      {R"([{"name":"Array Tags","tags":["a","b"],"url_resolved":"http://a/8","bitrate":-1}])", "Array Tags",
       "http://a/8", "", -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.json);
    const ParsedStations parsed = ParseRadioBrowserStations(test.json);
    ASSERT_EQ(parsed.stations.size(), 1u);
    EXPECT_EQ(parsed.stations[0].name, test.name);
    EXPECT_EQ(parsed.stations[0].url, test.url);
    EXPECT_EQ(parsed.stations[0].location, test.location);
    EXPECT_EQ(parsed.stations[0].bitrateKbps, test.bitrate);
  }
}

TEST(RadioBrowserAnswers, StationsWithoutNameOrUrlAndNonObjectsAreSkipped) {
  // A blank name, two empty URLs, a missing name and every entry that is not an object are
  // skipped. The list still reads as complete.
  const ParsedStations parsed = ParseRadioBrowserStations(
      R"([{"name":"   ","url":"http://a"},{"name":"No Url","url":"","url_resolved":""},)"
      R"({"url":"http://nameless"},7,"text",null,[1],{"name":"Kept","url":"http://kept"}])");
  EXPECT_EQ(parsed.outcome, JsonListOutcome::kComplete);
  EXPECT_EQ(Names(parsed.stations), std::vector<std::string>{"Kept"});
}

TEST(RadioBrowserAnswers, BrokenTextKeepsWhatCameBeforeAndNonListsGiveNothing) {
  const struct {
    const char* text;
    JsonListOutcome outcome;
    std::size_t stations;
  } cases[] = {
      {R"([{"name":"A","url":"http://a"},{"name":"B","url":"http://b"},{"name":"C","ur)",
       JsonListOutcome::kBroken, 2},
      {R"([{"name":"A","url":"http://a"}] trailing)", JsonListOutcome::kBroken, 1},
      {R"([{"name":"Bad \x escape","url":"http://a"}])", JsonListOutcome::kBroken, 0},
      {"[]", JsonListOutcome::kComplete, 0},
      {R"({"name":"A","url":"http://a"})", JsonListOutcome::kNotAList, 0},
      {"<html><body><h1>503 Service Unavailable</h1></body></html>", JsonListOutcome::kNotAList, 0},
      {"", JsonListOutcome::kNotAList, 0},
      {"\"just a string\"", JsonListOutcome::kNotAList, 0},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", JsonListOutcome::kBroken, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    const ParsedStations parsed = ParseRadioBrowserStations(test.text);
    EXPECT_EQ(parsed.outcome, test.outcome);
    EXPECT_EQ(parsed.stations.size(), test.stations);
  }
}

TEST(RadioBrowserAnswers, InvalidUtf8InsideAStringEndsTheList) {
  // The second name is a byte that is not valid UTF-8, so only "A" survives and the outcome is
  // kBroken.
  const std::string text = "[{\"name\":\"A\",\"url\":\"http://a\"},{\"name\":\"\xFF\",\"url\":\"http://b\"}]";
  const ParsedStations parsed = ParseRadioBrowserStations(text);
  EXPECT_EQ(parsed.outcome, JsonListOutcome::kBroken);
  EXPECT_EQ(Names(parsed.stations), std::vector<std::string>{"A"});
}

TEST(RadioBrowserAnswers, CountryNamesInAnswerOrder) {
  // Blank and null names are skipped, " Germany " is trimmed, and duplicates are kept in answer
  // order.
  const ParsedCountries written = ParseRadioBrowserCountries(
      R"([{"name":"The United States Of America","stationcount":6000},{"name":"","stationcount":3},)"
      R"({"name":" Germany ","iso_3166_1":"DE"},{"name":null},{"name":"Germany"}])");
  EXPECT_EQ(written.outcome, JsonListOutcome::kComplete);
  EXPECT_EQ(written.names, (std::vector<std::string>{"The United States Of America", "Germany", "Germany"}));

  // Same record shape as the countries list: a name and a station count.
  const ParsedCountries recorded = ParseRadioBrowserCountries(Answer("radiobrowser4j__languages_p0.body.json"));
  // The recorded file yields 128 names, the first exactly as recorded.
  ASSERT_EQ(recorded.names.size(), 128u);
  EXPECT_EQ(recorded.names[0], "#english");
}

// ---- TuneIn ------------------------------------------------------------------

TEST(TuneInAnswers, RecordedAnswersGiveTheAudioOutlinesOnly) {
  // Only outlines of type "audio" become stations; link, text and category outlines give none.
  const struct {
    const char* file;
    std::vector<std::string> names;
  } cases[] = {
      {"jellyfin-plugin-tunein__Bucharest.xml",
       {"Digi FM 97.9 (World Music)", "Europa FM 106.7 (Adult Hits)", "Kiss FM Romania 96.1 (Top 40 & Pop Music)"}},
      {"tunein-rs__sample_2.opml",
       {"Anty Radio 101.3 (Rock)", "KRK.FM 102.4 (Top 40-Pop)", "PR R Krakow Nowy Sacz 90.0 (Rock)",
        "PR R Krakow Tarnow 101.0 (Rock)"}},
      {"tunein-rs__sample_3.opml", {"L.A.C FM 95.5 (Portuguese Music)"}},
      {"tunein-rs__sample_1.opml", {}},
      {"jellyfin-plugin-tunein__Genres.xml", {}},
      {"jellyfin-plugin-tunein__Root.xml", {}},
      {"jellyfin-plugin-tunein__Romania.xml", {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.file);
    const ParsedOutlines parsed = ParseTuneInOutlines(Answer(test.file));
    EXPECT_TRUE(parsed.wellFormed);
    EXPECT_EQ(Names(parsed.stations), test.names);
  }
}

TEST(TuneInAnswers, AttributeEntitiesAreDecodedInUrlsAndSubtexts) {
  const ParsedOutlines parsed = ParseTuneInOutlines(Answer("jellyfin-plugin-tunein__Bucharest.xml"));
  ASSERT_EQ(parsed.stations.size(), 3u);
  const StationResult& digi = parsed.stations[0];
  // Entities in the URL attribute are decoded once.
  EXPECT_EQ(digi.url,
            "http://opml.radiotime.com/Tune.ashx?id=s257792&formats=mp3,aac,ogg,flash,hls&partnerId=TestPartnerId"
            "&username=TestUsername");
  // The subtext becomes the location.
  EXPECT_EQ(digi.location, "Ramon Cotizo");
  EXPECT_EQ(digi.bitrateKbps, 128);
  EXPECT_EQ(digi.source, StationSource::kTuneIn);
  // TuneIn stations carry their URL, not a station id.
  EXPECT_TRUE(digi.stationId.empty());
}

TEST(TuneInAnswers, FavoritesWithAByteOrderMarkAndApostrophes) {
  // The file starts with a byte order mark and is still read as well formed.
  const ParsedOutlines parsed = ParseTuneInOutlines(Answer("jellyfin-plugin-tunein__Favorites.xml"));
  EXPECT_TRUE(parsed.wellFormed);
  ASSERT_FALSE(parsed.stations.empty());
  for (const StationResult& station : parsed.stations) {
    EXPECT_EQ(station.name.find("&apos;"), std::string::npos);
    EXPECT_EQ(station.url.find("&amp;"), std::string::npos);
  }
}

TEST(TuneInAnswers, WrittenOutlines) {
  // The first station's text is decoded by XML to "Rock &amp; Roll" and then once more to "Rock &
  // Roll". Its subtext gets only the XML layer, and "128k" reads as 128. The outlines without a
  // URL, with empty text or with "Audio" in the wrong case are skipped. Numeric character
  // references are decoded, and "abc" as a bitrate gives 0.
  const ParsedOutlines parsed = ParseTuneInOutlines(R"(<?xml version="1.0" encoding="UTF-8"?>
<opml version="1"><head><status>200</status></head><body>
  <outline type="link" text="More Stations" URL="http://opml.radiotime.com/Search.ashx?query=rock&amp;filter=s"/>
  <outline text="Stations" key="stations">
    <outline type="audio" text="Rock &amp;amp; Roll" URL="http://t/Tune.ashx?id=s1&amp;formats=mp3" bitrate="128k" subtext="Tom &amp; Jerry"/>
    <outline type="audio" text="  &amp;quot;Quoted&amp;quot; &amp;apos;n&amp;apos; Spaced  " URL="http://t/2"></outline>
    <outline type="audio" text="No Url"/>
    <outline type="audio" text="" URL="http://t/nameless"/>
    <outline type="Audio" text="Wrong Case" URL="http://t/3"/>
    <outline type="audio" text="Caf&#xE9; &#233;t&#233;" URL="http://t/4" bitrate="abc"/>
  </outline>
  <outline type="text" text="No results" guide_id="x"/>
</body></opml>)");
  EXPECT_TRUE(parsed.wellFormed);
  ASSERT_EQ(parsed.stations.size(), 3u);
  EXPECT_EQ(parsed.stations[0].name, "Rock & Roll");
  EXPECT_EQ(parsed.stations[0].url, "http://t/Tune.ashx?id=s1&formats=mp3");
  EXPECT_EQ(parsed.stations[0].location, "Tom & Jerry");
  EXPECT_EQ(parsed.stations[0].bitrateKbps, 128);
  EXPECT_EQ(parsed.stations[1].name, "\"Quoted\" 'n' Spaced");
  EXPECT_EQ(parsed.stations[2].name, "Caf\xC3\xA9 \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(parsed.stations[2].bitrateKbps, 0);
}

TEST(TuneInAnswers, NoResultsAndBrokenDocuments) {
  const ParsedOutlines none = ParseTuneInOutlines(
      R"(<opml version="1"><head><status>200</status></head><body><outline type="text" text="No results"/></body></opml>)");
  EXPECT_TRUE(none.wellFormed);
  EXPECT_TRUE(none.stations.empty());

  // A cut-off document is not well formed, but the two complete outlines are kept.
  const ParsedOutlines cut = ParseTuneInOutlines(
      R"(<opml><body><outline type="audio" text="A" URL="http://a"/><outline type="audio" text="B" URL="http://b"/><outline type="au)");
  EXPECT_FALSE(cut.wellFormed);
  EXPECT_EQ(Names(cut.stations), (std::vector<std::string>{"A", "B"}));

  // These inputs only have to finish and keep names bounded. The entity chain gives a = 10, b =
  // 100 and c = 1000 characters, so "&c;&c;&c;" would be exactly 3000 if fully expanded.
  for (const char* text : {"", "not xml at all", "<html><body>503 Service Unavailable</body></html>",
                           "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                           "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><opml><body>"
                           "<outline type=\"audio\" text=\"&c;&c;&c;\" URL=\"http://a\"/></body></opml>"}) {
    SCOPED_TRACE(text);
    const ParsedOutlines parsed = ParseTuneInOutlines(text);
    for (const StationResult& station : parsed.stations) EXPECT_LE(station.name.size(), 3000u);
  }
}

TEST(TuneInAnswers, NamesLoseEveryLayerOfEscaping) {
  // UnescapeTwiceEscapedName keeps decoding until no layer is left, so "A &amp;amp;amp;amp; B"
  // ends as "A & B".
  const struct {
    const char* raw;
    const char* name;
  } cases[] = {
      {"Rock &amp;amp; Roll", "Rock & Roll"},
      {"A &amp;amp;amp;amp; B", "A & B"},
      {"&amp;apos;Tis", "'Tis"},
      {"Plain", "Plain"},
      {"&ampamp;", "&ampamp;"},
  };
  for (const auto& test : cases) EXPECT_EQ(UnescapeTwiceEscapedName(test.raw), test.name) << test.raw;
}

// ---- iHeartRadio ---------------------------------------------------------------

TEST(IHeartAnswers, BothSearchShapes) {
  // In this hits shape, call letters are put in front of the name when the name lacks them, and an
  // empty name falls back to the description. Entries with no id, with neither name nor
  // description, or that are not objects are skipped. The id becomes stationId whether it is a
  // number or a string.
  const char* v2 = R"({"total":3,"hits":[
      {"id":1469,"name":"Z100","description":"New York's #1 Hit Music Station","callLetters":"WHTZ-FM",
       "city":"New York","state":"NY"},
      {"id":"abc","name":"","description":"Only A Description","callLetters":"","city":"","state":"CA"},
      {"id":7,"name":"KIIS FM","callLetters":"KIIS","city":"Los Angeles","state":""},
      {"name":"No Id","callLetters":"NOID"},
      {"id":9,"name":"","description":""},
      "not an object"]})";
  const ParsedIHeartSearch hits = ParseIHeartSearch(v2);
  EXPECT_TRUE(hits.hasHits);
  ASSERT_EQ(hits.stations.size(), 3u);
  EXPECT_EQ(hits.stations[0].name, "WHTZ-FM - Z100");
  EXPECT_EQ(hits.stations[0].stationId, "1469");
  // The location joins city and state, dropping whichever is empty.
  EXPECT_EQ(hits.stations[0].location, "New York, NY");
  // A hit carries no stream URL of its own.
  EXPECT_TRUE(hits.stations[0].url.empty());
  EXPECT_EQ(hits.stations[0].source, StationSource::kIHeart);
  EXPECT_EQ(hits.stations[1].name, "Only A Description");
  EXPECT_EQ(hits.stations[1].stationId, "abc");
  EXPECT_EQ(hits.stations[1].location, "CA");
  EXPECT_EQ(hits.stations[2].name, "KIIS FM");  // its call letters are already in the name
  EXPECT_EQ(hits.stations[2].location, "Los Angeles");

  // The results shape takes only its stations, not its artists, and it sets no hasHits.
  const ParsedIHeartSearch v3 = ParseIHeartSearch(
      R"({"results":{"artists":[{"id":1,"name":"Not A Station"}],"stations":[{"id":55,"name":"WXYZ \"The Best\"","city":"Detroit","state":"MI"}]}})");
  EXPECT_FALSE(v3.hasHits);
  EXPECT_EQ(Names(v3.stations), std::vector<std::string>{"WXYZ \"The Best\""});

  // Anything else gives no stations and no hits.
  for (const char* other : {"", "{}", "[]", R"({"hits":{}})", "<html>503</html>", R"({"results":[]})"}) {
    SCOPED_TRACE(other);
    const ParsedIHeartSearch parsed = ParseIHeartSearch(other);
    EXPECT_TRUE(parsed.stations.empty());
    EXPECT_FALSE(parsed.hasHits);
  }
}

TEST(IHeartAnswers, StreamsInTheirFixedOrderWithoutRepeats) {
  // Streams come out in a fixed order: Shoutcast, PLS, HLS, then secure HLS. The secure Shoutcast
  // and secure PLS URLs repeat earlier ones, so they are dropped. Empty and null streams are
  // skipped, and the nested "more" object is ignored.
  const std::vector<StreamChoice> streams = ParseIHeartStreams(R"({"hits":[{"id":1,"name":"X",
      "streams":{"secure_hls_stream":"https://h/secure.m3u8","hls_stream":"http://h/live.m3u8",
                 "secure_shoutcast_stream":"https://s/live","shoutcast_stream":"https://s/live",
                 "pls_stream":"http://p/live.pls","flv_stream":"","stw_stream":null,"secure_pls_stream":"http://p/live.pls"},
      "more":{"streams":{"shoutcast_stream":"http://wrong"}}}]})");
  EXPECT_EQ(streams, (std::vector<StreamChoice>{{"https://s/live", "Shoutcast"},
                                                {"http://p/live.pls", "PLS"},
                                                {"http://h/live.m3u8", "HLS"},
                                                {"https://h/secure.m3u8", "HLS (Secure)"}}));
  // A hit without streams, text that is not JSON, and a streams field that is not an object all
  // give an empty list.
  EXPECT_TRUE(ParseIHeartStreams(R"({"hits":[{"id":1,"name":"No Streams"}]})").empty());
  EXPECT_TRUE(ParseIHeartStreams("garbage").empty());
  EXPECT_TRUE(ParseIHeartStreams(R"({"streams":"not an object"})").empty());
}

}  // namespace
}  // namespace harkwell
