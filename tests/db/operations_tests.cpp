// The access operations on a real database file: positions, bookmarks and
// their labels, the hand-orderable lists, scheduled events, song history.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "db/row_text.h"
#include "db_test_support.h"

namespace harkwell::testing {
namespace {

using Operations = OpenDatabaseTest;

// A path never saved loads as 0.0. Saving the same path again replaces its row rather than adding
// one, which the count of 2 rows shows.
TEST_F(Operations, PositionsAreKeyedByExactLocationAndReplaced) {
  EXPECT_DOUBLE_EQ(LoadPosition("/music/a.mp3"), 0.0);
  SavePosition("/music/a.mp3", 754.25);
  SavePosition("/music/a.mp3", 800.5);
  SavePosition("http://host/stream", 3.0);
  EXPECT_DOUBLE_EQ(LoadPosition("/music/a.mp3"), 800.5);
  EXPECT_DOUBLE_EQ(LoadPosition("/music/A.mp3"), 0.0);  // byte for byte
  EXPECT_DOUBLE_EQ(LoadPosition("http://host/stream"), 3.0);
  RawDatabase raw(File());
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM file_positions;"), "2");
}

TEST_F(Operations, BookmarksListNewestFirstWithLabelsAndDelete) {
  // This Windows-style path checks that the label takes the name after a backslash too.
  const int first = AddBookmark("D:\\Books\\Chapter 3.mp3", 3725.0);
  const int second = AddBookmark("/books/b.mp3", 59.9);
  const int third = AddBookmark("/books/b.mp3", 59.9);  // same place twice is allowed
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  ASSERT_GT(third, second);

  auto rows = ListBookmarks();
  ASSERT_EQ(rows.size(), 3u);
  // Both rows were made in the same second, so the higher id is listed first.
  EXPECT_EQ(rows[0].id, third);  // made in the same second: the later one first
  EXPECT_EQ(rows[2].id, first);
  // 3725 s is 3600 + 120 + 5, so the label reads 1:02:05. 59.9 s shows as 0:59, because seconds
  // are cut, not rounded.
  EXPECT_EQ(rows[2].label, "Chapter 3.mp3 @ 1:02:05");
  EXPECT_EQ(rows[0].label, "b.mp3 @ 0:59");
  EXPECT_DOUBLE_EQ(rows[0].position, 59.9);
  EXPECT_NEAR(static_cast<double>(rows[0].created), static_cast<double>(std::time(nullptr)), 5.0);

  EXPECT_TRUE(DeleteBookmark(second));
  // Deleting an id that does not exist still returns true.
  EXPECT_TRUE(DeleteBookmark(9999));  // no such row: still ran
  rows = ListBookmarks();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, third);
  EXPECT_EQ(rows[1].id, first);
}

TEST(BookmarkLabel, TimeAndFileName) {
  // The file name is whatever follows the last '/' or '\' (both separators are treated alike).
  // Hours appear only from 3600 s on and are not wrapped: 360061 s gives 100:01:01. A path with no
  // separator is used whole. A trailing separator leaves an empty name in front of " @ ".
  const struct {
    const char* path;
    double seconds;
    const char* label;
  } cases[] = {
      {"/a/b.mp3", 0.0, "b.mp3 @ 0:00"},
      {"/a/b.mp3", 59.9, "b.mp3 @ 0:59"},
      {"/a/b.mp3", 3599.99, "b.mp3 @ 59:59"},
      {"/a/b.mp3", 3600.0, "b.mp3 @ 1:00:00"},
      {"C:\\x/y\\z.ogg", 36000.0 * 10 + 61, "z.ogg @ 100:01:01"},
      {"plain name", 61.0, "plain name @ 1:01"},
      {"/ends/with/", 1.0, " @ 0:01"},
      {"/a/b.mp3", -5.0, "b.mp3 @ 0:00"},  // damaged rows must not give nonsense
      {"/a/b.mp3", std::numeric_limits<double>::quiet_NaN(), "b.mp3 @ 0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(BookmarkLabel(c.path, c.seconds), c.label) << c.seconds;
  // Huge values stay finite text rather than overflowing.
  EXPECT_FALSE(BookmarkLabel("x", 1e300).empty());
}

// Returns the favorite names in the order ListRadioFavorites gives them.
std::vector<std::string> FavoriteNames() {
  std::vector<std::string> names;
  for (const auto& row : ListRadioFavorites()) names.push_back(row.name);
  return names;
}

// Favorites that were never ordered by hand have sort_order 0 and are listed by name with case
// ignored, which is why alpha comes before Bravo.
TEST_F(Operations, RadioFavoritesFollowNameOrderUntilTheUserOrdersThem) {
  ASSERT_GE(AddRadioFavorite("Charlie", "http://c"), 0);
  ASSERT_GE(AddRadioFavorite("alpha", "http://a"), 0);
  ASSERT_GE(AddRadioFavorite("Bravo", "http://b"), 0);
  const int delta = AddRadioFavorite("Delta", "http://d");
  EXPECT_EQ(ListRadioFavorites().back().sort_order, 0);
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"alpha", "Bravo", "Charlie", "Delta"}));

  // The user puts Delta first; a new station then goes last, not by name.
  auto rows = ListRadioFavorites();
  // Moves the last row, Delta, to the front.
  std::rotate(rows.begin(), rows.end() - 1, rows.end());
  EXPECT_TRUE(SaveRadioFavoriteOrder(rows));
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"Delta", "alpha", "Bravo", "Charlie"}));
  const int aaa = AddRadioFavorite("Aaa", "http://aaa");
  auto ordered = ListRadioFavorites();
  EXPECT_EQ(ordered.back().id, aaa);
  // Four rows were saved in the user's order, so the next added station gets sort_order 5 and goes
  // to the end regardless of its name.
  EXPECT_EQ(ordered.back().sort_order, 5);

  EXPECT_TRUE(UpdateRadioFavorite(delta, "Echo", "http://e"));
  // ordered[1] is alpha, because Delta is now at index 0.
  EXPECT_TRUE(DeleteRadioFavorite(ordered[1].id));  // alpha
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"Echo", "Bravo", "Charlie", "Aaa"}));
  EXPECT_EQ(ListRadioFavorites()[0].url, "http://e");

  // The reset brings name order back, so Aaa, added last, is listed first.
  EXPECT_TRUE(ResetRadioFavoriteOrder());
  EXPECT_EQ(FavoriteNames(), (std::vector<std::string>{"Aaa", "Bravo", "Charlie", "Echo"}));
  EXPECT_GE(AddRadioFavorite("A", "http://a2"), 0);
  EXPECT_EQ(FavoriteNames()[0], "A");  // alphabetical again: a new row takes its place by name
}

TEST_F(Operations, PodcastFeedsAddedTogetherAndMoved) {
  // This return value is used as an id, so the test requires it to be at least 1.
  ASSERT_GE(AddPodcastSubscription("Known", "http://feed/known", ""), 1);
  // The batch returns one id per input, in input order. An input gets -1 when its feed is already
  // stored, which covers both the feed added earlier and the repeat of index 0 inside the same
  // batch. Only One and Two are added, so the list holds 3 rows.
  const std::vector<int> ids = AddPodcastSubscriptions(
      {{"One", "http://feed/1"}, {"Known again", "http://feed/known"}, {"Two", "http://feed/2"}, {"One", "http://feed/1"}});
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_GE(ids[0], 1);
  EXPECT_EQ(ids[1], -1);
  EXPECT_GT(ids[2], ids[0]);
  EXPECT_EQ(ids[3], -1);
  EXPECT_EQ(ListPodcastSubscriptions().size(), 3u);
  EXPECT_TRUE(UpdatePodcastFeedUrl(ids[0], "https://feed/1-moved"));
  // A move onto a feed another subscription already has is refused, and so is a move of an unknown
  // id.
  EXPECT_FALSE(UpdatePodcastFeedUrl(ids[0], "http://feed/known"));  // another subscription's feed
  EXPECT_FALSE(UpdatePodcastFeedUrl(9999, "http://feed/none"));
  RawDatabase raw(File());
  EXPECT_EQ(raw.Scalar("SELECT feed_url FROM podcast_subscriptions WHERE name = 'One';"), "https://feed/1-moved");
}

TEST_F(Operations, PodcastSubscriptionsRejectDuplicateFeedsAndKeepTheirOrder) {
  // beta is added first, but name order with case ignored lists Alpha at index 0.
  const int b = AddPodcastSubscription("beta", "http://feed/b", "http://img/b");
  const int a = AddPodcastSubscription("Alpha", "http://feed/a", "");
  ASSERT_GE(b, 0);
  ASSERT_GE(a, 0);
  EXPECT_EQ(AddPodcastSubscription("Other name", "http://feed/a", ""), -1);

  auto rows = ListPodcastSubscriptions();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, a);
  EXPECT_EQ(rows[1].image_url, "http://img/b");

  std::swap(rows[0], rows[1]);
  EXPECT_TRUE(SavePodcastOrder(rows));
  // After the saved swap, Aardvark goes last with sort_order 3 even though its name would sort
  // first.
  const int c = AddPodcastSubscription("Aardvark", "http://feed/c", "");
  rows = ListPodcastSubscriptions();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, b);
  EXPECT_EQ(rows[2].id, c);
  EXPECT_EQ(rows[2].sort_order, 3);

  RawDatabase raw(File());
  // The raw connection sets last_updated to 1 on every row. Touching a then moves only a's value
  // to the current time in seconds, and b still reads "1".
  ASSERT_TRUE(raw.Execute("UPDATE podcast_subscriptions SET last_updated = 1;"));
  EXPECT_TRUE(TouchPodcastSubscription(a));
  EXPECT_GT(std::stoll(raw.Scalar("SELECT last_updated FROM podcast_subscriptions WHERE id = " +
                                  std::to_string(a) + ";")),
            1'000'000'000);
  EXPECT_EQ(raw.Scalar("SELECT last_updated FROM podcast_subscriptions WHERE id = " +
                       std::to_string(b) + ";"),
            "1");

  // After the reset and the delete, the rows return to name order: Aardvark, then Alpha.
  EXPECT_TRUE(ResetPodcastOrder());
  EXPECT_TRUE(DeletePodcastSubscription(b));
  rows = ListPodcastSubscriptions();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Aardvark");
  EXPECT_EQ(rows[1].name, "Alpha");
}

// Each field gets a distinct value, so the round trip in StoreUpdateAndListWithText can tell the
// fields apart.
ScheduledEventFields Event(const char* name, std::int64_t time) {
  ScheduledEventFields event;
  event.name = name;
  event.action = 2;
  event.source_type = 1;
  event.source_path = "http://radio/stream";
  event.radio_station_id = 7;
  event.scheduled_time = time;
  event.repeat_type = 3;
  event.duration = 30;
  event.stop_action = 1;
  event.clock_minute = 7 * 60;
  return event;
}

class ScheduledEvents : public OpenDatabaseTest {
 protected:
  // TZ and tzset are set before the database opens, so list_text formats times in UTC. That is
  // what makes 07:00 in the expected text hold on any machine.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    OpenDatabaseTest::SetUp();
  }
};

TEST_F(ScheduledEvents, StoreUpdateAndListWithText) {
  const std::int64_t march14 = 1741935600;  // 2025-03-14 07:00 UTC
  const int id = AddScheduledEvent(Event("Morning news", march14));
  ASSERT_GE(id, 0);
  ASSERT_GE(AddScheduledEvent(Event("Earlier", march14 - 60)), 0);

  auto rows = ListScheduledEvents();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Earlier");  // by scheduled time
  const ScheduledEventRow& news = rows[1];
  EXPECT_EQ(news.id, id);
  EXPECT_EQ(news.action, 2);
  EXPECT_EQ(news.source_type, 1);
  EXPECT_EQ(news.source_path, "http://radio/stream");
  EXPECT_EQ(news.radio_station_id, 7);
  EXPECT_EQ(news.scheduled_time, march14);
  EXPECT_EQ(news.repeat_type, 3);
  EXPECT_TRUE(news.enabled);
  EXPECT_EQ(news.last_run, 0);
  EXPECT_EQ(news.duration, 30);
  EXPECT_EQ(news.stop_action, 1);
  EXPECT_EQ(news.clock_minute, 7 * 60);
  // Reading list_text left to right: enabled gives [On], action 2 gives Play+Record, then the
  // scheduled date, repeat_type 3 gives Weekdays, and a duration of 30 gives the [30 min] suffix.
  EXPECT_EQ(news.list_text,
            "[On] Morning news - Play+Record @ 2025-03-14 07:00 (Weekdays) [30 min]");

  auto changed = Event("Renamed", march14 + 86400);
  changed.action = 0;
  changed.repeat_type = 9;
  changed.duration = 0;
  changed.enabled = false;
  changed.clock_minute = -1;
  EXPECT_TRUE(UpdateScheduledEvent(id, changed));
  rows = ListScheduledEvents();
  EXPECT_EQ(rows[1].clock_minute, -1);
  // Action 0 reads as Play, repeat_type 9 reads as Unknown, and a duration of 0 leaves out the
  // minutes suffix.
  EXPECT_EQ(rows[1].list_text, "[Off] Renamed - Play @ 2025-03-15 07:00 (Unknown)");

  EXPECT_TRUE(SetScheduledEventEnabled(id, true));
  EXPECT_TRUE(SetScheduledEventTime(id, 5'000'000'000));  // past 2038: 64-bit
  EXPECT_TRUE(SetScheduledEventLastRun(id, 4'999'999'999));
  rows = ListScheduledEvents();
  EXPECT_TRUE(rows[1].enabled);
  EXPECT_EQ(rows[1].scheduled_time, 5'000'000'000);
  EXPECT_EQ(rows[1].last_run, 4'999'999'999);

  EXPECT_TRUE(DeleteScheduledEvent(id));
  EXPECT_EQ(ListScheduledEvents().size(), 1u);
}

TEST_F(ScheduledEvents, DueEventsAreEnabledPastAndNotYetRunForThatTime) {
  const std::int64_t now = std::time(nullptr);
  const struct {
    const char* name;
    std::int64_t scheduled;
    std::int64_t lastRun;
    bool enabled;
    bool due;
  } cases[] = {
      {"past, never run", now - 120, 0, true, true},
      {"now", now - 1, 0, true, true},
      {"future", now + 3600, 0, true, false},
      {"disabled", now - 120, 0, false, false},
      {"ran at its time", now - 120, now - 120, true, false},
      {"ran later", now - 120, now - 60, true, false},
      {"ran before this time", now - 120, now - 86400, true, true},
  };
  for (const auto& c : cases) {
    auto event = Event(c.name, c.scheduled);
    event.enabled = c.enabled;
    const int id = AddScheduledEvent(event);
    ASSERT_GE(id, 0);
    // A freshly added event has a last_run of 0, as the store test shows, so only the cases that
    // need another value set one.
    if (c.lastRun != 0) {
      ASSERT_TRUE(SetScheduledEventLastRun(id, c.lastRun));
    }
  }
  std::vector<std::string> expected, due;
  for (const auto& c : cases) {
    if (c.due) expected.push_back(c.name);
  }
  for (const auto& row : ListDueScheduledEvents()) {
    due.push_back(row.name);
    // Rows from ListDueScheduledEvents come without list text.
    EXPECT_TRUE(row.list_text.empty());
  }
  // The order of the due list is not part of the check, so both lists are sorted before they are
  // compared.
  std::sort(expected.begin(), expected.end());
  std::sort(due.begin(), due.end());
  EXPECT_EQ(due, expected);
}

std::vector<std::string> HistoryTitles() {
  std::vector<std::string> titles;
  for (const auto& row : ListSongHistory()) titles.push_back(row.title);
  return titles;
}

TEST_F(Operations, SongHistorySkipsRepeatsOfTheNewestTitle) {
  // A title equal to the newest stored title is skipped, and the match is case-sensitive, so "a"
  // after "A" is kept. An empty title is not stored. The inputs A, A, B, A, "", a, a therefore
  // leave, newest first: a, A, B, A.
  for (const char* title : {"A", "A", "B", "A", "", "a", "a"}) AddSongHistory(title);
  EXPECT_EQ(HistoryTitles(), (std::vector<std::string>{"a", "A", "B", "A"}));  // newest first
  const auto rows = ListSongHistory();
  EXPECT_NEAR(static_cast<double>(rows[0].timestamp), static_cast<double>(std::time(nullptr)), 5.0);
  ClearSongHistory();
  EXPECT_TRUE(ListSongHistory().empty());
  AddSongHistory("a");  // after clearing, nothing is "newest"
  EXPECT_EQ(HistoryTitles().size(), 1u);
}

TEST_F(Operations, SongHistoryKeepsTheNewestHundred) {
  // After 101 additions, only the oldest, Song 1, is gone.
  for (int i = 1; i <= 101; ++i) AddSongHistory("Song " + std::to_string(i));
  auto titles = HistoryTitles();
  ASSERT_EQ(titles.size(), 100u);
  EXPECT_EQ(titles.front(), "Song 101");
  EXPECT_EQ(titles.back(), "Song 2");
  RawDatabase raw(File());
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM song_history;"), "100");  // trimmed, not just hidden
}

}  // namespace
}  // namespace harkwell::testing
