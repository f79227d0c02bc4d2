// Removing, moving and inserting queue entries, with the current index kept on
// the same entry: table-driven over small queues of one-letter entries.
#include "playlist_manager/queue_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harkwell {
namespace {

// Each letter becomes a one-character entry; the cases use current -1 for a queue with nothing
// playing.
PlayQueue QueueOf(const std::string& letters, int current) {
  PlayQueue queue;
  for (const char letter : letters) queue.entries.emplace_back(1, letter);
  queue.current = current;
  return queue;
}

// Joining the entries back lets a whole queue be compared as one string such as "ACDF".
std::string LettersOf(const PlayQueue& queue) {
  std::string letters;
  for (const std::string& entry : queue.entries) letters += entry;
  return letters;
}

// Traced for 6 entries: -1 and 6 fall outside 0..5, the repeated 2 is kept once and sorting gives
// {0, 2, 5}; with 0 entries every index is outside.
TEST(ValidSelection, SortsDropsRepeatsAndLinesOutsideTheQueue) {
  EXPECT_EQ(ValidSelection({5, -1, 2, 2, 6, 0}, 6), (std::vector<int>{0, 2, 5}));
  EXPECT_TRUE(ValidSelection({0, 1}, 0).empty());
}

struct RemoveCase {
  const char* name;
  std::string letters;
  int current;
  std::vector<int> removed;
  std::string expectedLetters;
  int expectedCurrent;
};

TEST(RemoveEntries, KeepsTheCurrentIndexOnItsEntry) {
  // First row traced: in ABCDEF with D (index 3) playing, removing B and E leaves ACDF, and one
  // removed line sits above D, so its index drops to 2. Removing the playing entry, alone or with
  // others, leaves -1.
  const RemoveCase cases[] = {
      {"lines 2 and 5 of 6 while line 4 plays", "ABCDEF", 3, {1, 4}, "ACDF", 2},
      {"the playing entry itself", "ABCD", 2, {2}, "ABD", -1},
      {"the playing entry among others", "ABCD", 1, {0, 1, 3}, "C", -1},
      {"only entries after the playing one", "ABCD", 1, {2, 3}, "AB", 1},
      {"everything", "ABC", 0, {0, 1, 2}, "", -1},
      {"with nothing current", "ABC", -1, {0}, "BC", -1},
      {"nothing", "ABC", 2, {}, "ABC", 2},
  };
  for (const RemoveCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    PlayQueue queue = QueueOf(testCase.letters, testCase.current);
    RemoveEntries(queue, testCase.removed);
    EXPECT_EQ(LettersOf(queue), testCase.expectedLetters);
    EXPECT_EQ(queue.current, testCase.expectedCurrent);
  }
}

// Only selects which of the two move functions a table row calls.
enum class Direction { Up, Down };

struct MoveCase {
  const char* name;
  std::string letters;
  int current;
  std::vector<int> selected;
  Direction direction;
  bool expectedMoved;
  std::string expectedLetters;
  int expectedCurrent;
};

TEST(MoveEntries, SwapNeighboursAndTheCurrentIndexFollowsItsEntry) {
  const MoveCase cases[] = {
      {"the playing entry up stays current", "ABCD", 2, {2}, Direction::Up, true, "ACBD", 1},
      {"the entry above the playing one down", "ABCD", 2, {1}, Direction::Down, true, "ACBD", 1},
      {"the playing entry down stays current", "ABCD", 1, {1}, Direction::Down, true, "ACBD", 2},
      {"a block up over the playing entry", "ABCD", 0, {1, 2}, Direction::Up, true, "BCAD", 2},
      {"a block down over the playing entry", "ABCD", 2, {0, 1}, Direction::Down, true, "CABD", 0},
      {"two separate lines up", "ABCD", 0, {1, 3}, Direction::Up, true, "BADC", 1},
      {"two separate lines down", "ABCDE", 4, {0, 3}, Direction::Down, true, "BACED", 3},
      {"nothing current", "ABC", -1, {2}, Direction::Up, true, "ACB", -1},
      {"up from the top", "ABCD", 1, {0, 2}, Direction::Up, false, "ABCD", 1},
      {"down from the bottom", "ABCD", 1, {1, 3}, Direction::Down, false, "ABCD", 1},
      {"up with nothing selected", "ABCD", 1, {}, Direction::Up, false, "ABCD", 1},
      {"down with nothing selected", "ABCD", 1, {}, Direction::Down, false, "ABCD", 1},
      {"down in a one-entry queue", "A", 0, {0}, Direction::Down, false, "A", 0},
  };
  for (const MoveCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    PlayQueue queue = QueueOf(testCase.letters, testCase.current);
    // A false result must also leave the letters and the current index untouched, as the last five
    // rows check.
    const bool moved = testCase.direction == Direction::Up ? MoveEntriesUp(queue, testCase.selected)
                                                           : MoveEntriesDown(queue, testCase.selected);
    EXPECT_EQ(moved, testCase.expectedMoved);
    EXPECT_EQ(LettersOf(queue), testCase.expectedLetters);
    EXPECT_EQ(queue.current, testCase.expectedCurrent);
  }
}

struct InsertCase {
  const char* name;
  int position;
  int current;
  std::string expectedLetters;
  int expectedCurrent;
};

TEST(InsertEntries, InsertsInOrderAndShiftsACurrentIndexAtOrAfterThePoint) {
  // First row traced: x, y, z go in before C at index 2 and E, playing at 4, shifts by the three
  // new entries to 7; a current index equal to the point also shifts (2 to 5), one before it (1)
  // stays, and 40 is taken as the end.
  const InsertCase cases[] = {
      {"after line 2 while index 4 plays", 2, 4, "ABxyzCDEF", 7},
      {"just before the playing entry", 2, 2, "ABxyzCDEF", 5},
      {"after the playing entry", 2, 1, "ABxyzCDEF", 1},
      {"at the end", 6, 0, "ABCDEFxyz", 0},
      {"past the end is the end", 40, 5, "ABCDEFxyz", 5},
      {"with nothing current", 0, -1, "xyzABCDEF", -1},
  };
  for (const InsertCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    PlayQueue queue = QueueOf("ABCDEF", testCase.current);
    InsertEntries(queue, testCase.position, {"x", "y", "z"});
    EXPECT_EQ(LettersOf(queue), testCase.expectedLetters);
    EXPECT_EQ(queue.current, testCase.expectedCurrent);
  }
}

}  // namespace
}  // namespace harkwell
