// The bookmark command (M) and jumping to a bookmark, through a recording
// player on a real database file; which locations count as the same file.
#include <gtest/gtest.h>

#include <limits>

#include "bookmarks/bookmark_actions.h"
#include "bookmarks/fake_player.h"
#include "bookmarks/location_match.h"
#include "db/db_test_support.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"

namespace harkwell::testing {
namespace {

using BookmarkCommand = OpenDatabaseTest;

// The entry at index current (1) is the one stored, not entry 0, and the playing position goes
// into the row unchanged as 3725.75. The second member of each spoken pair is the interrupt flag
// passed to speak, so the confirmation is expected to interrupt.
TEST_F(BookmarkCommand, AddsTheCurrentEntryAtThePlayingPositionAndSaysSo) {
  FakePlayer player;
  player.queue.entries = {"/books/one.mp3", "/books/two.mp3"};
  player.queue.current = 1;
  player.positionSeconds = 3725.75;

  EXPECT_TRUE(AddBookmarkAtCurrentPosition(player.queue, player.Host()));
  const auto rows = ListBookmarks();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, "/books/two.mp3");
  EXPECT_DOUBLE_EQ(rows[0].position, 3725.75);
  ASSERT_EQ(player.spoken.size(), 1u);
  EXPECT_EQ(player.spoken[0], std::make_pair(std::string("Bookmark added"), true));
}

TEST_F(BookmarkCommand, DoesNothingSilentlyWithoutACurrentEntry) {
  // Both -1 (before the queue) and 2 (one past the last of two entries) count as having no current
  // entry. The call then returns false, stores no row and speaks nothing. The database is checked
  // once after the loop because neither call may have added a row.
  for (const int current : {-1, 2}) {
    SCOPED_TRACE(current);
    FakePlayer player;
    player.queue.entries = {"/books/one.mp3", "/books/two.mp3"};
    player.queue.current = current;
    EXPECT_FALSE(AddBookmarkAtCurrentPosition(player.queue, player.Host()));
    EXPECT_TRUE(player.spoken.empty());
  }
  EXPECT_TRUE(ListBookmarks().empty());
}

TEST_F(BookmarkCommand, APositionThatIsNotANumberIsKeptAsTheStart) {
  FakePlayer player;
  player.queue.entries = {"/books/one.mp3"};
  player.queue.current = 0;
  // A NaN position cannot be stored as a place in the file, so the row is expected to hold 0.0,
  // the start.
  player.positionSeconds = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(AddBookmarkAtCurrentPosition(player.queue, player.Host()));
  ASSERT_EQ(ListBookmarks().size(), 1u);
  EXPECT_DOUBLE_EQ(ListBookmarks()[0].position, 0.0);
}

// The catalogue is built before switching to French, since the spoken text is looked up in it. The
// language is set back to "en" before any assertion, so a failing ASSERT that returns early cannot
// leave French behind for later tests.
TEST_F(BookmarkCommand, SpeaksInTheUserInterfaceLanguage) {
  BuildCatalogue();
  SetUiLanguage("fr");
  FakePlayer player;
  player.queue.entries = {"/books/one.mp3"};
  player.queue.current = 0;
  AddBookmarkAtCurrentPosition(player.queue, player.Host());
  SetUiLanguage("en");
  ASSERT_EQ(player.spoken.size(), 1u);
  EXPECT_EQ(player.spoken[0].first, "Signet ajout\xC3\xA9");
}

// This is a plain TEST with no fixture, so after CloseDatabase there is no open database. The
// command fails with false and says nothing, rather than announcing a bookmark that was never
// written.
TEST(BookmarkCommandClosed, WithoutADatabaseNothingIsSpoken) {
  CloseDatabase();
  FakePlayer player;
  player.queue.entries = {"/books/one.mp3"};
  player.queue.current = 0;
  EXPECT_FALSE(AddBookmarkAtCurrentPosition(player.queue, player.Host()));
  EXPECT_TRUE(player.spoken.empty());
}

using JumpToBookmarkTest = OpenDatabaseTest;

// Builds a row with only path and position set, leaving the other BookmarkRow fields at their
// defaults. JumpToBookmark is expected to need nothing else.
BookmarkRow Bookmark(std::string path, double seconds) {
  BookmarkRow row;
  row.path = std::move(path);
  row.position = seconds;
  return row;
}

// rememberPosMinutes = 1 and the 3600-s lengths make both files long enough to keep resume
// positions. playedEntries holds the setup's PlayEntry(0) and then the jump's PlayEntry(1). The
// seek to 42 follows, and seekTo also moves positionSeconds because there is a current entry.
// Leaving one.mp3 through PlayEntry stored its 500 s place.
TEST_F(JumpToBookmarkTest, QueuedFileBecomesCurrentThenSeeks) {
  FakePlayer player;
  player.settings.rememberPosMinutes = 1;
  player.queue.entries = {"/books/one.mp3", "/books/two.mp3"};
  player.lengthsSeconds = {{"/books/one.mp3", 3600.0}, {"/books/two.mp3", 3600.0}};
  player.PlayEntry(0, true);
  player.positionSeconds = 500.0;

  JumpToBookmark(player.queue, player.Host(), Bookmark("/books/two.mp3", 42.0));
  EXPECT_EQ(player.playedEntries, (std::vector<int>{0, 1}));
  EXPECT_EQ(player.seeks, std::vector<double>{42.0});
  EXPECT_DOUBLE_EQ(player.positionSeconds, 42.0);
  EXPECT_DOUBLE_EQ(LoadPosition("/books/one.mp3"), 500.0);  // the file left keeps its place
}

// The bookmarked file is already current, so only a seek happens. The single 1 in playedEntries
// comes from the setup call, not from the jump.
TEST_F(JumpToBookmarkTest, TheCurrentFileIsOnlySeekedNotRestarted) {
  FakePlayer player;
  player.queue.entries = {"/books/one.mp3", "/books/two.mp3"};
  player.PlayEntry(1, true);
  player.positionSeconds = 900.0;
  JumpToBookmark(player.queue, player.Host(), Bookmark("/books/two.mp3", 60.0));
  EXPECT_EQ(player.playedEntries, std::vector<int>{1});
  EXPECT_EQ(player.seeks, std::vector<double>{60.0});
}

// /elsewhere/three.mp3 is not in the queue, so the queue becomes that one entry with current 0.
// The jump's PlayEntry(0) follows the setup's, giving {0, 0}. one.mp3 still reads 0.0 although it
// was at 500 s of 3600, so this path does not store the left file's place.
TEST_F(JumpToBookmarkTest, AFileNotQueuedReplacesTheQueueWithoutStoringThePlayingOne) {
  FakePlayer player;
  player.settings.rememberPosMinutes = 1;
  player.queue.entries = {"/books/one.mp3", "/books/two.mp3"};
  player.lengthsSeconds = {{"/books/one.mp3", 3600.0}};
  player.PlayEntry(0, true);
  player.positionSeconds = 500.0;

  JumpToBookmark(player.queue, player.Host(), Bookmark("/elsewhere/three.mp3", 7.5));
  EXPECT_EQ(player.queue.entries, std::vector<std::string>{"/elsewhere/three.mp3"});
  EXPECT_EQ(player.queue.current, 0);
  EXPECT_EQ(player.playedEntries, (std::vector<int>{0, 0}));
  EXPECT_EQ(player.seeks, std::vector<double>{7.5});
  EXPECT_DOUBLE_EQ(LoadPosition("/books/one.mp3"), 0.0);
}

// playedIndex -1 marks the cases where no queue entry matches and the queue is replaced by the
// bookmark's path. An exact match is preferred: in the second case entry 0 matches without regard
// to case, yet entry 1 is chosen. With equal entries the first one, index 0, wins. Linux paths and
// URLs that differ only in case do not match.
TEST_F(JumpToBookmarkTest, ChoosesTheQueueEntryByLocation) {
  const struct {
    const char* name;
    std::vector<std::string> queue;
    const char* bookmarkPath;
    int playedIndex;  // -1: the queue was replaced
  } cases[] = {
      {"Windows path, other case", {"/x.mp3", "C:\\Books\\A.mp3"}, "c:\\books\\a.MP3", 1},
      {"exact match beats a case-blind one", {"C:\\A.mp3", "c:\\a.mp3"}, "c:\\a.mp3", 1},
      {"first of two equal entries", {"/a.mp3", "/b.mp3", "/a.mp3"}, "/a.mp3", 0},
      {"Linux paths differ by case", {"/music/A.mp3"}, "/music/a.mp3", -1},
      {"URLs compare exactly", {"http://host/Live"}, "http://host/live", -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakePlayer player;
    player.queue.entries = test.queue;
    JumpToBookmark(player.queue, player.Host(), Bookmark(test.bookmarkPath, 1.0));
    // Each player is fresh and never played, so exactly one PlayEntry call is expected: the jump's
    // own. A matched entry must leave the queue untouched.
    ASSERT_EQ(player.playedEntries.size(), 1u);
    if (test.playedIndex >= 0) {
      EXPECT_EQ(player.playedEntries[0], test.playedIndex);
      EXPECT_EQ(player.queue.entries, test.queue);
    } else {
      EXPECT_EQ(player.queue.entries, std::vector<std::string>{test.bookmarkPath});
    }
  }
}

TEST_F(JumpToBookmarkTest, ADamagedPositionSeeksToTheStart) {
  // NaN, a negative value and infinity are all expected to seek to 0.0. With no current entry
  // beforehand, entry 0 is played first and the single seek follows.
  for (const double seconds : {std::numeric_limits<double>::quiet_NaN(), -12.0,
                               std::numeric_limits<double>::infinity()}) {
    FakePlayer player;
    player.queue.entries = {"/a.mp3"};
    JumpToBookmark(player.queue, player.Host(), Bookmark("/a.mp3", seconds));
    EXPECT_EQ(player.seeks, std::vector<double>{0.0});
  }
}

// Each pair is checked in both orders, so SameLocation must be symmetric. A drive letter or a
// leading double backslash makes a path compare without regard to case, whether it uses
// backslashes or forward slashes. A relative path, a Linux path or a URL compares exactly. In the
// non-ASCII case only the drive letter differs in case, so case folding beyond ASCII is not
// exercised. Two empty strings are equal, but an empty string never equals a path.
TEST(SameLocation, ExactOrCaseBlindForWindowsPathsOnly) {
  const struct {
    const char* first;
    const char* second;
    bool same;
  } cases[] = {
      {"/music/a.mp3", "/music/a.mp3", true},
      {"/music/A.mp3", "/music/a.mp3", false},
      {"C:\\Books\\A.mp3", "c:\\books\\a.MP3", true},
      {"C:/Books/A.mp3", "c:/books/a.mp3", true},
      {"\\\\server\\Share\\A.mp3", "\\\\SERVER\\share\\a.mp3", true},
      {"C:\\Books\\A.mp3", "C:\\Books\\B.mp3", false},
      {"C:\\Books\\A.mp3", "/Books/A.mp3", false},
      {"Books\\A.mp3", "books\\a.mp3", false},  // relative: no drive to say it is Windows
      {"http://Host/a", "http://host/a", false},
      {"C:\\\xC3\x89t\xC3\xA9.mp3", "c:\\\xC3\x89t\xC3\xA9.mp3", true},
      {"", "", true},
      {"", "/a.mp3", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.first) + " | " + test.second);
    EXPECT_EQ(SameLocation(test.first, test.second), test.same);
    EXPECT_EQ(SameLocation(test.second, test.first), test.same);
  }
}

}  // namespace
}  // namespace harkwell::testing
