// Resume positions on a real database file: the RememberPosMinutes length
// rule, positions at or past the end, damaged rows, a closed database, and
// leaving and coming back to a file through the player's PlayEntry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bookmarks/fake_player.h"
#include "bookmarks/resume_positions.h"
#include "db/db_test_support.h"

namespace harkwell::testing {
namespace {

// Used as a length or position that is not a number; every such value must be treated as unusable.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Settings with only rememberPosMinutes changed; the rest keep their defaults.
Settings WithMinutes(int minutes) {
  Settings settings;
  settings.rememberPosMinutes = minutes;
  return settings;
}

using ResumePositions = OpenDatabaseTest;

// A file takes part only when its length is at least rememberPosMinutes × 60 seconds. Under a
// 10-minute rule a 540 s file is left out and a 600 s file takes part. A stored place of 0, or one
// at or past the end, restores to the start. So do a length of 0 or NaN and zero or negative
// minutes.
TEST_F(ResumePositions, RestoreFollowsTheLengthRuleAndIgnoresPlacesAtTheEnd) {
  const struct {
    const char* name;
    int minutes;
    double lengthSeconds;
    double storedSeconds;  // < 0: no row
    double expected;
  } cases[] = {
      {"off", 0, 3600.0, 754.0, 0.0},
      {"9-minute file under a 10-minute rule", 10, 540.0, 100.0, 0.0},
      {"exactly 10 minutes takes part", 10, 600.0, 100.0, 100.0},
      {"60-minute file", 10, 3600.0, 754.5, 754.5},
      {"no row", 10, 3600.0, -1.0, 0.0},
      {"stored at 0", 10, 3600.0, 0.0, 0.0},
      {"stored exactly at the end", 10, 3600.0, 3600.0, 0.0},
      {"stored beyond the end", 10, 3600.0, 5000.0, 0.0},
      {"no stream loaded or live stream", 10, 0.0, 100.0, 0.0},
      {"length not a number", 10, kNaN, 100.0, 0.0},
      {"negative minutes from a hand-edited file", -5, 3600.0, 100.0, 0.0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    RawDatabase raw(File());
    // Each case clears file_positions through a raw connection first, so a row saved by an earlier
    // case cannot leak into the next one.
    ASSERT_TRUE(raw.Execute("DELETE FROM file_positions;"));
    if (test.storedSeconds >= 0.0) SavePosition("/books/long.m4b", test.storedSeconds);
    EXPECT_DOUBLE_EQ(GetResumePosition("/books/long.m4b", WithMinutes(test.minutes), test.lengthSeconds),
                     test.expected);
  }
}

// Each case first saves 1234 s as an earlier visit. A refused store must leave that value in
// place, while an accepted one overwrites it. Unlike restoring, storing keeps position 0, but it
// refuses a NaN or negative position and files that are too short or have no length.
TEST_F(ResumePositions, StoreFollowsTheSameRuleAndReplacesTheEarlierPlace) {
  const struct {
    const char* name;
    int minutes;
    double lengthSeconds;
    double positionSeconds;
    bool stored;
  } cases[] = {
      {"off", 0, 3600.0, 754.0, false},
      {"9-minute file", 10, 540.0, 100.0, false},
      {"60-minute file", 10, 3600.0, 754.0, true},
      {"position 0 is stored too", 10, 3600.0, 0.0, true},
      {"live stream", 10, 0.0, 100.0, false},
      {"position not a number", 10, 3600.0, kNaN, false},
      {"negative position", 10, 3600.0, -3.0, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    SavePosition("/books/long.m4b", 1234.0);  // an earlier visit
    EXPECT_EQ(StorePosition("/books/long.m4b", WithMinutes(test.minutes), test.lengthSeconds,
                            test.positionSeconds),
              test.stored);
    EXPECT_DOUBLE_EQ(LoadPosition("/books/long.m4b"), test.stored ? test.positionSeconds : 1234.0);
  }
}

TEST_F(ResumePositions, DamagedRowsStartFromTheBeginning) {
  RawDatabase raw(File());
  // Rows are written directly with values StorePosition would never write: NULL, a negative
  // number, text, and 1e308, which lies far past the 3600-s length. Each one must restore to 0.0
  // instead of failing.
  ASSERT_TRUE(raw.Execute(
      "INSERT INTO file_positions VALUES ('/a.mp3', NULL, 0), ('/b.mp3', -30.0, 0), "
      "('/c.mp3', 'twelve', 0), ('/d.mp3', 1e308, 0);"));
  for (const char* path : {"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3"}) {
    SCOPED_TRACE(path);
    EXPECT_DOUBLE_EQ(GetResumePosition(path, WithMinutes(1), 3600.0), 0.0);
  }
}

TEST_F(ResumePositions, LeavingAFileAndComingBackResumesWhereItWasLeft) {
  FakePlayer player;
  player.settings = WithMinutes(10);
  player.queue.entries = {"/books/one.mp3", "/books/two.mp3", "/music/short.mp3"};
  player.lengthsSeconds = {{"/books/one.mp3", 2400.0}, {"/books/two.mp3", 2400.0},
                           {"/music/short.mp3", 300.0}};

  player.PlayEntry(0, true);
  EXPECT_DOUBLE_EQ(player.positionSeconds, 0.0);
  player.positionSeconds = 12 * 60 + 34;
  player.PlayEntry(1, true);  // Next
  player.positionSeconds = 100.0;
  player.PlayEntry(2, true);  // a short file: its place is not kept
  player.positionSeconds = 200.0;
  player.PlayEntry(0, true);  // back to the first file
  EXPECT_DOUBLE_EQ(player.positionSeconds, 12 * 60 + 34);
  player.PlayEntry(2, true);
  EXPECT_DOUBLE_EQ(player.positionSeconds, 0.0);
  player.PlayEntry(1, true);
  EXPECT_DOUBLE_EQ(player.positionSeconds, 100.0);
}

// With the database closed, restoring yields the start and storing reports false, even for inputs
// that would otherwise qualify.
TEST(ResumePositionsClosed, WithoutADatabaseNothingIsRestoredOrStored) {
  CloseDatabase();
  EXPECT_DOUBLE_EQ(GetResumePosition("/books/long.m4b", WithMinutes(1), 3600.0), 0.0);
  EXPECT_FALSE(StorePosition("/books/long.m4b", WithMinutes(1), 3600.0, 60.0));
}

}  // namespace
}  // namespace harkwell::testing
