// The chapter list: which source LoadChapters takes, the keep flag of a list
// supplied from outside, and the next/previous moves with a fake player that
// records seeks and announcements.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "chapters/chapter_list.h"
#include "chapters/fake_tag_stream.h"
#include "media/id3v2_builder.h"

namespace harkwell {
namespace {

// Equality is defaulted so that vectors of announcements can be compared directly in EXPECT_EQ.
struct Announcement {
  std::string text;
  bool interrupt;
  bool operator==(const Announcement&) const = default;
};

// Records the chapter code's seeks and announcements. Host fills ChapterHost in member order:
// output check, position, seek, speak. The seek and speak members are the seekTo and speak that
// later tests replace.
class FakePlayer {
 public:
  ChapterHost Host() {
    return {[this] { return hasOutput; }, [this] { return positionSeconds; },
            [this](double seconds) { seeks.push_back(seconds); },
            [this](std::string_view text, bool interrupt) { spoken.push_back({std::string(text), interrupt}); }};
  }
  bool hasOutput = true;
  double positionSeconds = 0.0;
  std::vector<double> seeks;
  std::vector<Announcement> spoken;
};

// The third chapter has an empty title, so its announcement is only its number, "Chapter 3".
std::vector<audio::Chapter> FourChapters() {
  return {{0.0, "Opening"}, {60.0, "Storm"}, {120.0, ""}, {180.0, "Harbour"}};
}

// player_ is declared before list_, so it is constructed first and the Host lambdas that capture
// it point to a live object when list_ is built.
class ChapterMoves : public testing::Test {
 protected:
  ChapterMoves() : list_(player_.Host()) { list_.SetChapters(FourChapters()); }
  FakePlayer player_;
  ChapterList list_;
};

// One row of the move table: the direction, the player's position, whether a move is reported, and
// the exact seeks and announcements expected.
struct MoveCase {
  const char* name;
  bool forward;
  double positionSeconds;
  bool moved;
  std::vector<double> seeks;
  std::vector<Announcement> spoken;
};

const MoveCase kMoveCases[] = {
    MoveCase{"next_from_inside_first", true, 10.0, true, {60.0}, {{"Chapter 2: Storm", true}}},
    // 0.3 s before chapter 2 the listener is as good as there: go on to 3.
    MoveCase{"next_within_half_second_skips", true, 59.7, true, {120.0}, {{"Chapter 3", true}}},
    MoveCase{"next_just_outside_margin", true, 59.4, true, {60.0}, {{"Chapter 2: Storm", true}}},
    MoveCase{"next_in_last_chapter", true, 200.0, false, {}, {}},
    MoveCase{"next_before_last_margin", true, 179.6, false, {}, {}},
    MoveCase{"previous_2s_into_chapter_4", false, 182.0, true, {120.0}, {{"Chapter 3", true}}},
    MoveCase{"previous_10s_into_chapter_4", false, 190.0, true, {180.0}, {{"Chapter 4: Harbour", true}}},
    MoveCase{"previous_exactly_3s_in", false, 63.0, true, {0.0}, {{"Chapter 1: Opening", true}}},
    MoveCase{"previous_just_over_3s_in", false, 63.01, true, {60.0}, {{"Chapter 2: Storm", true}}},
    MoveCase{"previous_early_in_first", false, 2.0, true, {0.0}, {{"Beginning", true}}},
    MoveCase{"previous_late_in_first", false, 30.0, true, {0.0}, {{"Chapter 1: Opening", true}}},
};

// Each case gets a fresh player and list, so seeks and announcements from one case cannot carry
// into the next. Announcements read "Chapter N: title", or "Chapter N" when the title is empty.
// Going back within the first chapter announces "Beginning" when early in it. Every announcement
// interrupts.
TEST(ChapterMoveTable, SeeksAndAnnounces) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.name);
    FakePlayer player;
    ChapterList list(player.Host());
    list.SetChapters(FourChapters());
    player.positionSeconds = c.positionSeconds;
    EXPECT_EQ(c.forward ? list.NextChapter() : list.PreviousChapter(), c.moved);
    EXPECT_EQ(player.seeks, c.seeks);
    EXPECT_EQ(player.spoken, c.spoken);
  }
}

// The position lies before the first chapter's start at 5 s, so there is no chapter to go back to.
// Previous reports false with no seek or speech.
TEST_F(ChapterMoves, PreviousBeforeTheFirstStartDoesNothing) {
  list_.SetChapters({{5.0, "Late start"}, {50.0, "Two"}});
  player_.positionSeconds = 2.0;
  EXPECT_FALSE(list_.PreviousChapter());
  EXPECT_TRUE(player_.seeks.empty());
  EXPECT_TRUE(player_.spoken.empty());
}

// Without audio output neither direction moves, even with chapters loaded and a position that
// would otherwise allow it.
TEST_F(ChapterMoves, NothingMovesWithoutAudioOutput) {
  player_.hasOutput = false;
  player_.positionSeconds = 100.0;
  EXPECT_FALSE(list_.NextChapter());
  EXPECT_FALSE(list_.PreviousChapter());
  EXPECT_TRUE(player_.seeks.empty());
  EXPECT_TRUE(player_.spoken.empty());
}

// Setting an empty list leaves HasChapters false, and both moves then refuse.
TEST_F(ChapterMoves, NothingMovesWithoutChapters) {
  list_.SetChapters({});
  player_.positionSeconds = 100.0;
  EXPECT_FALSE(list_.HasChapters());
  EXPECT_FALSE(list_.NextChapter());
  EXPECT_FALSE(list_.PreviousChapter());
  EXPECT_TRUE(player_.seeks.empty());
}

// A default ChapterHost has no callbacks, and it is treated like a player with no audio output.
TEST(ChapterListHost, MissingPlayerCallbacksMeanNoOutput) {
  ChapterList list(ChapterHost{});
  list.SetChapters(FourChapters());
  EXPECT_FALSE(list.NextChapter());
  EXPECT_FALSE(list.PreviousChapter());
}

// Without a speak callback, the move still seeks and reports true, and nothing reaches the fake's
// own list.
TEST(ChapterListHost, WithoutASpeakCallbackTheProgramWideSpeakIsUsed) {
  // The program queue is not enabled in this test: Speak drops the text. The
  // move itself must still happen.
  FakePlayer player;
  ChapterHost host = player.Host();
  host.speak = nullptr;
  ChapterList list(host);
  list.SetChapters(FourChapters());
  EXPECT_TRUE(list.NextChapter());
  EXPECT_EQ(player.seeks, std::vector<double>{60.0});
  EXPECT_TRUE(player.spoken.empty());
}

// Chapter sources, in LoadChapters' order.
TEST(LoadChapters, VorbisCommentsComeFirst) {
  // All three sources are present, and the comments' chapter wins. The CHAP payload holds an
  // element id "c" with its terminating zero, followed by four zeroed 4-byte fields.
  test::FakeTagStream stream;
  stream.WithComments({"CHAPTER001=0", "CHAPTER001NAME=From comments"})
      .WithId3v2(test::Tag({3}, {test::Frame(3, "CHAP", std::string("c\0", 2) + std::string(16, '\0'))}))
      .WithContainerChapters({{0.0, "From container"}});
  FakePlayer player;
  ChapterList list(player.Host());
  list.LoadChapters(&stream);
  ASSERT_EQ(list.Chapters().size(), 1u);
  EXPECT_EQ(list.Chapters()[0].title, "From comments");
}

TEST(LoadChapters, Id3v2WhenTheCommentsHaveNone) {
  test::FakeTagStream stream;
  // The comments contain CHAPTER003NAME but no start line, which counts as having no chapters, so
  // the ID3v2 frame is used. Its first big-endian field, 7000, is a start time in milliseconds and
  // becomes 7.0 s. The frame has no title, so it is named "Chapter 1".
  stream.WithComments({"TITLE=x", "CHAPTER003NAME=stray"})
      .WithId3v2(test::Tag({3}, {test::Frame(3, "CHAP", std::string("c\0", 2) + test::BigEndian(7000) +
                                                           std::string(12, '\0'))}))
      .WithContainerChapters({{0.0, "From container"}});
  FakePlayer player;
  ChapterList list(player.Host());
  list.LoadChapters(&stream);
  ASSERT_EQ(list.Chapters().size(), 1u);
  EXPECT_DOUBLE_EQ(list.Chapters()[0].startSeconds, 7.0);
  EXPECT_EQ(list.Chapters()[0].title, "Chapter 1");
}

TEST(LoadChapters, ContainerChaptersLastSortedAndTitled) {
  test::FakeTagStream stream;
  // Used only when there are no comment or ID3v2 chapters. The expected list puts the 0.0 "Start"
  // chapter first and the 30 s chapter last, so the -4 start is not listed ahead of 0. A title
  // that is not valid UTF-8 comes back with different bytes, and the untitled chapter gets a
  // numbered name.
  stream.WithContainerChapters({{30.0, ""}, {0.0, "Start"}, {-4.0, std::string("bad\xFF", 4)}});
  FakePlayer player;
  ChapterList list(player.Host());
  list.LoadChapters(&stream);
  std::vector<audio::Chapter> chapters = list.Chapters();
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_DOUBLE_EQ(chapters[0].startSeconds, 0.0);
  EXPECT_EQ(chapters[0].title, "Start");
  EXPECT_EQ(chapters[1].title, "bad\xC3\xBF");
  EXPECT_DOUBLE_EQ(chapters[2].startSeconds, 30.0);
  EXPECT_EQ(chapters[2].title, "Chapter 1");
}

// A stream without chapters, or a null stream, empties a list that already has chapters instead of
// keeping it.
TEST(LoadChapters, NoSourceOrNoChaptersEmptiesTheList) {
  FakePlayer player;
  ChapterList list(player.Host());
  test::FakeTagStream withChapters;
  withChapters.WithComments({"CHAPTER001=0"});
  list.LoadChapters(&withChapters);
  EXPECT_TRUE(list.HasChapters());
  test::FakeTagStream without;
  list.LoadChapters(&without);
  EXPECT_FALSE(list.HasChapters());
  list.LoadChapters(&withChapters);
  list.LoadChapters(nullptr);
  EXPECT_FALSE(list.HasChapters());
}

// SetChapters makes exactly the next LoadChapters keep the supplied list in place of the file's
// chapters. The load after that reads the file again.
TEST(LoadChapters, ASuppliedListIsKeptByTheNextLoadOnly) {
  FakePlayer player;
  ChapterList list(player.Host());
  test::FakeTagStream file;
  file.WithComments({"CHAPTER001=0", "CHAPTER001NAME=File chapter"});
  list.SetChapters({{0.0, "Feed one"}, {90.0, "Feed two"}});
  list.LoadChapters(&file);
  ASSERT_EQ(list.Chapters().size(), 2u);
  EXPECT_EQ(list.Chapters()[1].title, "Feed two");
  // The next file opened reads its own.
  list.LoadChapters(&file);
  ASSERT_EQ(list.Chapters().size(), 1u);
  EXPECT_EQ(list.Chapters()[0].title, "File chapter");
}

// ReplaceChapters takes effect at once and also cancels a keep set earlier by SetChapters, so the
// next load reads the file.
TEST(LoadChapters, AListReplacingWhatPlaysIsNotKeptForTheNextFile) {
  FakePlayer player;
  ChapterList list(player.Host());
  test::FakeTagStream file;
  file.WithComments({"CHAPTER001=0", "CHAPTER001NAME=File chapter"});
  list.SetChapters({{0.0, "Waiting for the next open"}});
  list.ReplaceChapters({{0.0, "Feed one"}, {90.0, "Feed two"}});
  EXPECT_EQ(list.Chapters()[1].title, "Feed two");
  list.LoadChapters(&file);
  ASSERT_EQ(list.Chapters().size(), 1u);
  EXPECT_EQ(list.Chapters()[0].title, "File chapter");
}

// An empty SetChapters replaces the earlier supplied list and keeps nothing. The file's unnamed
// chapter is loaded and titled "Chapter 1".
TEST(LoadChapters, AnEmptySuppliedListKeepsNothing) {
  FakePlayer player;
  ChapterList list(player.Host());
  test::FakeTagStream file;
  file.WithComments({"CHAPTER001=0"});
  list.SetChapters({{0.0, "Feed"}});
  list.SetChapters({});
  list.LoadChapters(&file);
  EXPECT_EQ(list.Chapters().size(), 1u);
  EXPECT_EQ(list.Chapters()[0].title, "Chapter 1");
}

// LoadChaptersIfEmpty only loads into an empty list, so the second stream's chapters are ignored.
TEST(LoadChapters, IfEmptyLeavesAnExistingList) {
  FakePlayer player;
  ChapterList list(player.Host());
  test::FakeTagStream first;
  first.WithComments({"CHAPTER001=0", "CHAPTER001NAME=First"});
  test::FakeTagStream second;
  second.WithComments({"CHAPTER001=0", "CHAPTER001NAME=Second"});
  list.LoadChaptersIfEmpty(&first);
  list.LoadChaptersIfEmpty(&second);
  ASSERT_EQ(list.Chapters().size(), 1u);
  EXPECT_EQ(list.Chapters()[0].title, "First");
}

// A download-complete load on another thread while the UI thread moves
// through the list: every read sees one of the lists whole.
TEST(LoadChapters, LoadingOnAnotherThreadWhileMoving) {
  // Seek and speak are made no-ops, so only the list itself is observed. The stop flag is atomic
  // so that the main loop sees the loader finish. A count of 4 is the kept supplied list, 3 the
  // file's chapters, and 0 the null load; any other size would mean a read saw a list partway
  // through being replaced.
  FakePlayer player;
  player.positionSeconds = 10.0;
  std::atomic<bool> stop{false};
  ChapterHost host = player.Host();
  host.seekTo = [](double) {};
  host.speak = [](std::string_view, bool) {};
  ChapterList list(host);
  list.SetChapters(FourChapters());
  test::FakeTagStream file;
  file.WithComments({"CHAPTER001=0", "CHAPTER002=100", "CHAPTER003=200"});
  std::thread loader([&] {
    // The first load keeps the supplied list; later ones alternate.
    for (int i = 0; i < 200; ++i) {
      list.LoadChapters(&file);
      list.LoadChapters(nullptr);
    }
    stop = true;
  });
  while (!stop) {
    list.NextChapter();
    list.PreviousChapter();
    std::size_t count = list.Chapters().size();
    EXPECT_TRUE(count == 3 || count == 4 || count == 0) << count;
  }
  loader.join();
}

}  // namespace
}  // namespace harkwell
