// The YouTube dialog's logic with the fake yt-dlp behind it: what is said
// and listed after a search, a pasted link, further pages by button and by
// reaching the last line, and a slow yt-dlp that never holds up the dialog.
#include "youtube/youtube_search_controller.h"

#include <gtest/gtest.h>

#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using testing::FakeUiPort;
using testing::FakeYtdlp;
using testing::PumpUntil;
using testing::SpokenTexts;
using testing::TemporaryFolder;

// RecordingView keeps only the last list and selection the controller showed, plus the Load more
// state, so the tests can check both without a real dialog. The refills field counts every
// ShowResults call, which lets a test prove that a dropped answer redrew nothing.
class RecordingView : public YouTubeResultsView {
 public:
  void ShowResults(const std::vector<std::string>& shown, int line) override {
    lines = shown;
    selection = line;
    ++refills;
  }
  void EnableLoadMore(bool enabled) override { loadMoreEnabled = enabled; }

  std::vector<std::string> lines;
  // The selection starts at -2, which differs from the 0 and -1 values the tests expect from
  // ShowResults, so a test can tell whether ShowResults ran at all.
  int selection = -2;
  int refills = 0;
  // The flag starts true, so a false value shows that EnableLoadMore(false) really was called, as
  // happens after Open.
  bool loadMoreEnabled = true;
};

class SearchControllerTest : public ::testing::Test {
 protected:
  // The view is bound before any search runs. The default of 120 results makes pages of 50, 50, 20
  // and then 0 for the paging test.
  SearchControllerTest() {
    controller_.Open(view_);
    ytdlp_.SetScenario({{"searchTotal", 120}});
  }
  // StopAll runs in the destructor body, before any member is destroyed, so no background job
  // outlives the controller, the view or the temporary folder it writes to.
  ~SearchControllerTest() override { jobs_.StopAll(); }

  // Waits for `text` to be said, running the UI thread's queue meanwhile.
  bool Hears(const std::string& text) {
    return PumpUntil(port_, [this, text] { return spoken_.Heard(text); });
  }
  bool Idle() {
    return PumpUntil(port_, [this] { return !controller_.Busy(); });
  }

  // Members are built in declaration order, so the folder exists before ytdlp_ uses its path. The
  // host lambdas below capture objects declared above them.
  TemporaryFolder folder_;
  FakeYtdlp ytdlp_{folder_.Path()};
  FakeUiPort port_;
  BackgroundJobs jobs_;
  SpokenTexts spoken_;
  std::vector<std::string> played_;
  std::vector<std::string> downloaded_;
  RecordingView view_;
  // The host wires the controller to the test. Searches run the program in ytdlp_, the link
  // domains and web base are fixed, and play, download and speak calls land in played_,
  // downloaded_ and spoken_.
  YouTubeSearchController controller_{YouTubeSearchHost{
      port_, jobs_, [this] { return SearchServices{ytdlp_.Program(), "", "", {}, nullptr}; },
      [] { return ParseYouTubeDomains("youtube.com,www.youtube.com,youtu.be", "https://www.youtube.com"); },
      [] { return std::string("https://www.youtube.com"); },
      [this](const std::string& id) { played_.push_back(id); },
      [this](const VideoResult& video) { downloaded_.push_back(video.id); }, spoken_.Function()}};
};

TEST_F(SearchControllerTest, ASearchSpeaksAtOnceAndListsTheResultsWhenTheyCome) {
  // The surrounding spaces are trimmed before the query reaches yt-dlp, as the last argument
  // "ytsearch50:lo-fi" shows. "Searching" is said at once, while the search itself is still
  // running.
  controller_.Search("  lo-fi  ");
  EXPECT_EQ(spoken_.texts, std::vector<std::string>{"Searching"});
  EXPECT_TRUE(controller_.Busy());
  // The first page holds 50 of the scenario's 120 results.
  ASSERT_TRUE(Hears("50 results"));
  ASSERT_EQ(view_.lines.size(), 50u);
  // Each line reads "title - channel [duration]". Index 1 is the second entry, vid00000002.
  EXPECT_EQ(view_.lines[1], "Music 🎵 2 - Chaîne 2 [3:35]");
  // With no duration, the bracket part is left out entirely rather than shown empty.
  EXPECT_EQ(view_.lines[2], "Rock & \"Roll\" <live> 3 - Cha\u00eene 3");  // "duration": null
  EXPECT_EQ(view_.selection, 0);
  EXPECT_TRUE(view_.loadMoreEnabled);
  EXPECT_EQ(ytdlp_.Calls().back().back(), "ytsearch50:lo-fi");

  // Indexes count from 0: Play(1) plays vid00000002 and Download(2) downloads vid00000003. Index
  // 50, one past the last line, and index -1 are both ignored.
  controller_.Play(1);
  controller_.Download(2);
  controller_.Play(50);
  controller_.Download(-1);
  EXPECT_EQ(played_, std::vector<std::string>{"vid00000002"});
  EXPECT_EQ(downloaded_, std::vector<std::string>{"vid00000003"});

  // Empty text does nothing at all.
  const std::size_t said = spoken_.texts.size();
  // Text that is only whitespace is dropped before anything is spoken or the list is touched.
  controller_.Search(" \t ");
  EXPECT_EQ(spoken_.texts.size(), said);
  EXPECT_EQ(view_.lines.size(), 50u);
}

TEST_F(SearchControllerTest, ThirtySevenResultsLeaveLoadMoreDisabled) {
  ytdlp_.SetScenario({{"searchTotal", 37}});
  controller_.Search("jazz");
  ASSERT_TRUE(Hears("37 results"));
  EXPECT_FALSE(view_.loadMoreEnabled);
  controller_.LoadMore();
  controller_.SelectionMoved(36);
  EXPECT_FALSE(controller_.Busy());
  EXPECT_EQ(ytdlp_.Calls().size(), 1u);
}

TEST_F(SearchControllerTest, ReachingTheLastLineLoadsTheNextPageAndKeepsTheSelection) {
  controller_.Search("jazz");
  ASSERT_TRUE(Hears("50 results"));
  controller_.SelectionMoved(48);
  EXPECT_FALSE(controller_.Busy());
  controller_.SelectionMoved(49);
  EXPECT_TRUE(spoken_.Heard("Loading more"));
  // This second move to the last line is ignored, which is why the call count below stays at 2.
  controller_.SelectionMoved(49);  // a load already runs
  ASSERT_TRUE(Hears("50 more loaded"));
  EXPECT_EQ(view_.lines.size(), 100u);
  EXPECT_EQ(view_.selection, 49);
  EXPECT_EQ(controller_.Results()[50].id, "vid00000051");
  EXPECT_EQ(ytdlp_.Calls().size(), 2u);
  // Each page asks for 50 more entries than the one before, and only entries past those already
  // listed are added. So the second page yields vid00000051 at index 50.
  EXPECT_EQ(ytdlp_.Calls().back().back(), "ytsearch100:jazz");

  // The button says how many came, even none; a page with nothing new ends
  // the paging.
  controller_.LoadMore();
  // The third page asks for 150 entries, but only 120 exist, so 20 come. The button stays enabled
  // because something new arrived.
  ASSERT_TRUE(Hears("20 more loaded"));
  EXPECT_TRUE(view_.loadMoreEnabled);
  EXPECT_EQ(view_.selection, -1);  // the list keeps its own selection
  controller_.LoadMore();
  // A page that adds nothing disables the button, and the list stays at 120 lines.
  ASSERT_TRUE(Hears("0 more loaded"));
  EXPECT_FALSE(view_.loadMoreEnabled);
  EXPECT_EQ(view_.lines.size(), 120u);
}

TEST_F(SearchControllerTest, PastedLinksPlayAVideoListAPlaylistAndSearchAChannel) {
  // A short video link plays at once: no search runs and nothing is spoken.
  controller_.Search("https://youtu.be/dQw4w9WgXcQ");
  EXPECT_EQ(played_, std::vector<std::string>{"dQw4w9WgXcQ"});
  EXPECT_TRUE(spoken_.texts.empty());

  ytdlp_.SetScenario({{"playlistCount", 4}});
  // A watch link that carries list= opens the playlist and does not play the video, so played_
  // stays at one entry. yt-dlp receives the playlist address rebuilt on the web base.
  controller_.Search("https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLtest");
  EXPECT_EQ(played_.size(), 1u);
  ASSERT_TRUE(Hears("Playlist loaded"));
  EXPECT_EQ(view_.lines.size(), 4u);
  // A playlist arrives as one whole list, so Load more stays off.
  EXPECT_FALSE(view_.loadMoreEnabled);
  EXPECT_EQ(ytdlp_.Calls().back().back(), "https://www.youtube.com/playlist?list=PLtest");

  // A playlist for which yt-dlp returns nothing empties the list and is spoken as a failure.
  controller_.Search("https://www.youtube.com/playlist?list=PLmissing");
  ASSERT_TRUE(Hears("No results or search failed"));
  EXPECT_TRUE(view_.lines.empty());

  ytdlp_.SetScenario({{"searchTotal", 3}});
  // A channel link is not listed directly. Its whole text is searched like any other query, with
  // "Searching" said first.
  controller_.Search("https://www.youtube.com/@SomeArtist");
  ASSERT_TRUE(Hears("3 results"));
  EXPECT_TRUE(spoken_.Heard("Searching"));
  EXPECT_EQ(ytdlp_.Calls().back().back(), "ytsearch50:https://www.youtube.com/@SomeArtist");
}

TEST_F(SearchControllerTest, ASlowYtdlpNeverHoldsUpTheDialogAndLateAnswersAreDropped) {
  const std::filesystem::path gate = folder_.Path() / "gate";
  // The gate path is handed to the fake program, and each run then waits until a file exists
  // there. Writing the gate below is what lets the runs finish.
  ytdlp_.SetScenario({{"searchTotal", 5}, {"gate", gate.string()}});
  const auto started = std::chrono::steady_clock::now();
  controller_.Search("first");
  controller_.Search("second");  // replaces the first, which is cancelled
  // Both calls return within a second while yt-dlp is blocked, so each search runs off the calling
  // thread.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_TRUE(controller_.Busy());
  // Nothing is listed yet, so Play(0) is out of range and does nothing instead of waiting.
  controller_.Play(0);  // keys keep working: nothing listed yet
  EXPECT_TRUE(played_.empty());
  testing::WriteFile(gate, "");
  ASSERT_TRUE(Hears("5 results"));
  // Only the second search's answer is announced; the replaced first search says nothing, so "5
  // results" is heard exactly once.
  EXPECT_EQ(std::count(spoken_.texts.begin(), spoken_.texts.end(), "5 results"), 1);

  // Closing the dialog while a search runs drops its answer.
  std::filesystem::remove(gate);
  // The gate is gone again, so this search stays blocked until the dialog has been closed.
  controller_.Search("third");
  const int refills = view_.refills;
  controller_.Close(view_);
  testing::WriteFile(gate, "");
  // Waiting for every job to end and then running the queue once more gives any late answer its
  // chance to reach the view before refills is compared.
  EXPECT_TRUE(PumpUntil(port_, [this] { return jobs_.Running() == 0; }));
  port_.RunQueuedTasks();
  EXPECT_EQ(view_.refills, refills);
  EXPECT_EQ(std::count(spoken_.texts.begin(), spoken_.texts.end(), "5 results"), 1);

  // Opening again starts empty; an older dialog going away late leaves the
  // open one working.
  controller_.Open(view_);
  // Open starts from an empty list with Load more off, not from the last results.
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_FALSE(view_.loadMoreEnabled);
  RecordingView older;
  // Closing a view that is not the open one leaves the open one bound, so the fourth search still
  // fills view_.
  controller_.Close(older);
  controller_.Search("fourth");
  ASSERT_TRUE(PumpUntil(port_, [this] { return view_.lines.size() == 5; }));
}

TEST_F(SearchControllerTest, NoYtdlpMeansTheSearchFails) {
  // The program path names no file, so the run fails. That failure is spoken like an empty result
  // rather than thrown.
  YouTubeSearchController controller{YouTubeSearchHost{
      port_, jobs_, [this] { return SearchServices{{folder_.Path() / "none", {}}, "", "", {}, nullptr}; },
      [] { return YouTubeDomains{}; }, [] { return std::string(); }, [](const std::string&) {},
      [](const VideoResult&) {}, spoken_.Function()}};
  controller.Open(view_);
  controller.Search("anything");
  ASSERT_TRUE(Hears("No results or search failed"));
  controller.Close(view_);
}

}  // namespace
}  // namespace harkwell
