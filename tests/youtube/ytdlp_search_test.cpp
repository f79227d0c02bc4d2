// Searching and listing playlists through the fake yt-dlp: the arguments it
// gets, the paging by asking for 50 more and keeping only new videos, and
// runs that fail, hang or are cancelled.
#include "youtube/youtube_search.h"

#include <gtest/gtest.h>

#include <thread>

#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using testing::FakeYtdlp;
using testing::TemporaryFolder;
using Arguments = std::vector<std::string>;

// Each test gets its own temporary folder holding a fake yt-dlp program, and the fake records
// every argument list it is run with.
class YtdlpSearchTest : public ::testing::Test {
 protected:
  // Only the fake yt-dlp program is filled in; the other members are left empty or null, so tests
  // that need a cancel flag set it on the returned copy.
  SearchServices Services() const { return {ytdlp_.Program(), "", "", {}, nullptr}; }

  TemporaryFolder folder_;
  // Members are built in declaration order, so folder_ exists before the fake is placed in its
  // path.
  FakeYtdlp ytdlp_{folder_.Path()};
};

TEST_F(YtdlpSearchTest, EveryRunIgnoresConfigurationAndPutsTheQueryAfterADoubleDash) {
  // Two entries per run are enough for every call below to succeed.
  ytdlp_.SetScenario({{"searchTotal", 2}});
  // Quoting characters go, as they always did; a query that looks like an
  // option stays a search.
  for (const char* query : {"rock & \"roll\" <100%>", "--version", "-o /tmp/x", "ytsearch1:x"}) {
    EXPECT_TRUE(YtdlpSearch(query, 50, ytdlp_.Program(), nullptr)) << query;
  }
  EXPECT_TRUE(ExpandPlaylist("PLabc", "https://www.youtube.com", ytdlp_.Program(), nullptr));
  const auto calls = ytdlp_.Calls();
  // Four searches and one playlist expansion give exactly five recorded runs.
  ASSERT_EQ(calls.size(), 5u);
  const Arguments searchStart = {"--ignore-config", "--flat-playlist", "--dump-json", "--"};
  // The first query loses &, both quotes, <, % and >, which leaves the two spaces around the
  // removed & in "rock  roll 100"; the option-like queries pass through untouched after the double
  // dash.
  const char* const expected[] = {"ytsearch50:rock  roll 100", "ytsearch50:--version", "ytsearch50:-o /tmp/x",
                                  "ytsearch50:ytsearch1:x", "https://www.youtube.com/playlist?list=PLabc"};
  for (std::size_t index = 0; index < calls.size(); ++index) {
    Arguments wanted = searchStart;
    wanted.push_back(expected[index]);
    EXPECT_EQ(calls[index], wanted);
  }
}

// Fewer results than the 50 asked for means yt-dlp has no more, so no page token is returned.
TEST_F(YtdlpSearchTest, ThirtySevenResultsMeanNoFurtherPage) {
  ytdlp_.SetScenario({{"searchTotal", 37}});
  const SearchOutcome outcome = YouTubeSearch({"jazz", "", 0, {}}, Services());
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.results.size(), 37u);
  EXPECT_EQ(outcome.nextPageToken, "");
  EXPECT_EQ(outcome.ytdlpCount, 37);
  // The entries arrive as text: escapes decoded, nulls empty.
  EXPECT_EQ(outcome.results[0].title, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x82\xbf\xe3\x82\xa4\xe3\x83\x88\xe3\x83\xab 1");
  EXPECT_EQ(outcome.results[1].title, "Music 🎵 2");
  EXPECT_EQ(outcome.results[1].channel, "Chaîne 2");
  EXPECT_EQ(outcome.results[2].duration, "");  // "duration": null
  EXPECT_EQ(outcome.results[3].title, "Café del Mar – Ibiza №4");
  // With no channel and no uploader, the channel id takes its place.
  EXPECT_EQ(outcome.results[4].channel, "UCchannel0005");  // "channel": null, no uploader
}

TEST_F(YtdlpSearchTest, AFurtherPageAsksForFiftyMoreAndKeepsOnlyNewVideos) {
  ytdlp_.SetScenario({{"searchTotal", 120}});
  const SearchOutcome first = YouTubeSearch({"jazz", "", 0, {}}, Services());
  ASSERT_EQ(first.results.size(), 50u);
  EXPECT_EQ(first.nextPageToken, "ytdlp");

  // The next page carries the previous yt-dlp count and every id already shown.
  SearchRequest next{"jazz", "ytdlp", first.ytdlpCount, {}};
  for (const VideoResult& result : first.results) next.shownIds.push_back(result.id);
  // An id that yt-dlp never showed is still filtered out of later pages.
  next.shownIds.push_back("vid00000060");  // shown by some other way already
  const SearchOutcome second = YouTubeSearch(next, Services());
  EXPECT_TRUE(second.succeeded);
  EXPECT_EQ(second.ytdlpCount, 100);
  EXPECT_EQ(second.nextPageToken, "ytdlp");
  // The run asks for 100, drops the 50 first-page ids and vid00000060, and leaves 49.
  ASSERT_EQ(second.results.size(), 49u);
  EXPECT_EQ(second.results.front().id, "vid00000051");
  // Ids 51 to 59 fill indexes 0 to 8; 60 is skipped, so 61 sits at index 9.
  EXPECT_EQ(second.results[9].id, "vid00000061");
  EXPECT_EQ(ytdlp_.Calls().back().back(), "ytsearch100:jazz");

  // The page after the last new video ends the paging.
  for (const VideoResult& result : second.results) next.shownIds.push_back(result.id);
  next.ytdlpCount = 100;
  SearchOutcome third = YouTubeSearch(next, Services());
  // Only 120 videos exist and 100 are already shown, so 20 new ones come back.
  EXPECT_EQ(third.results.size(), 20u);
  for (const VideoResult& result : third.results) next.shownIds.push_back(result.id);
  next.ytdlpCount = third.ytdlpCount;
  // With all 120 shown, the next run finds nothing new and is reported as a failure with no token.
  third = YouTubeSearch(next, Services());
  EXPECT_FALSE(third.succeeded);
  EXPECT_EQ(third.nextPageToken, "");
  EXPECT_EQ(ytdlp_.Calls().back().back(), "ytsearch200:jazz");
}

TEST_F(YtdlpSearchTest, FailuresGiveNoResults) {
  ytdlp_.SetScenario({{"searchTotal", 0}});
  EXPECT_FALSE(YouTubeSearch({"nothing", "", 0, {}}, Services()).succeeded);
  EXPECT_FALSE(ExpandPlaylist("PLmissing", "https://www.youtube.com", ytdlp_.Program(), nullptr));
  // A playlist id containing path characters gives no list either.
  EXPECT_FALSE(ExpandPlaylist("../x", "https://www.youtube.com", ytdlp_.Program(), nullptr));
  // An API page token with no API to ask, and no yt-dlp at all.
  EXPECT_FALSE(YouTubeSearch({"q", "CBkQAA", 0, {}}, Services()).succeeded);
  SearchServices none = Services();
  // The program path points at a file that was never created.
  none.ytdlp.path = folder_.Path() / "no-yt-dlp";
  EXPECT_FALSE(YouTubeSearch({"q", "", 0, {}}, none).succeeded);

  ytdlp_.SetScenario({{"playlistCount", 3}});
  const auto playlist = ExpandPlaylist("PLok", "https://www.youtube.com", ytdlp_.Program(), nullptr);
  ASSERT_TRUE(playlist);
  ASSERT_EQ(playlist->size(), 3u);
  EXPECT_EQ((*playlist)[2].title, "Playlist entry 3 à écouter");
  EXPECT_EQ((*playlist)[2].channel, "Uploader 3");
  // The duration comes back as minutes and seconds.
  EXPECT_EQ((*playlist)[2].duration, "3:03");
}

TEST_F(YtdlpSearchTest, AHangingSearchIsCancelledAtOnce) {
  // The fake never returns from a search, so only cancellation can end the call.
  ytdlp_.SetScenario({{"hang", "search"}});
  std::atomic<bool> cancel{false};
  SearchServices services = Services();
  services.cancel = &cancel;
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(YouTubeSearch({"q", "", 0, {}}, services).succeeded);
  canceller.join();
  // Ten seconds is far below a hang, so passing shows the flag stopped the run.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

}  // namespace
}  // namespace harkwell
