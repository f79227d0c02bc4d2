// The Bookmarks dialog's controller on a real database file: the two views
// and their lines, the selection, jumping, deleting, the list's keys and the
// dialog texts.
#include <gtest/gtest.h>

#include "bookmarks/bookmarks_controller.h"
#include "bookmarks/fake_player.h"
#include "db/db_test_support.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"

namespace harkwell::testing {
namespace {

using Key = BookmarksController::ListKey;
using Result = BookmarksController::KeyResult;
using View = BookmarksController::View;

// Four bookmarks are created through the database on top of the open test database. The queue
// holds other.ogg at index 0 and b.mp3 at index 1. Tests choose the current entry themselves by
// setting queue.current; without it there is none.
class BookmarksControllerTest : public OpenDatabaseTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so the database is open before AddBookmark writes to it.
    OpenDatabaseTest::SetUp();
    // Made in this order, so listed newest first: b2, other, b1, chapter.
    chapter_ = AddBookmark("D:\\Books\\Chapter 3.mp3", 3725.0);
    // At 59.9 s this bookmark is shown as "0:59", so seconds are cut off rather than rounded. It
    // shares b.mp3 with b2_ so that the current-file view has two lines.
    b1_ = AddBookmark("/books/b.mp3", 59.9);
    other_ = AddBookmark("/music/other.ogg", 3600.0);
    // 600 s shows as "10:00". The chapter bookmark's 3725 s is 3600 + 120 + 5 and shows as
    // "1:02:05", so hours appear only when there are any.
    b2_ = AddBookmark("/books/b.mp3", 600.0);
    player_.queue.entries = {"/music/other.ogg", "/books/b.mp3"};
  }

  // Collects the ids of the rows in the controller's current view, in the order they are shown.
  std::vector<int> ShownIds(const BookmarksController& controller) const {
    std::vector<int> ids;
    for (const BookmarkRow& row : controller.ShownBookmarks()) ids.push_back(row.id);
    return ids;
  }

  FakePlayer player_;
  // Hold the ids AddBookmark returned, so tests can compare view order and database contents
  // against them.
  int chapter_ = 0, b1_ = 0, other_ = 0, b2_ = 0;
};

TEST_F(BookmarksControllerTest, OpensOnTheCurrentFilesBookmarksWithTheirLabels) {
  player_.queue.current = 1;
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  EXPECT_EQ(controller.RememberedLocation(), "/books/b.mp3");
  EXPECT_EQ(controller.CurrentView(), View::CurrentFile);
  EXPECT_EQ(controller.LineTexts(), (std::vector<std::string>{"b.mp3 @ 10:00", "b.mp3 @ 0:59"}));
  EXPECT_EQ(controller.Selection(), 0);

  controller.Select(1);
  controller.SetView(View::AllBookmarks);
  EXPECT_EQ(controller.LineTexts(),
            (std::vector<std::string>{"b.mp3 @ 10:00", "other.ogg @ 1:00:00", "b.mp3 @ 0:59",
                                      "Chapter 3.mp3 @ 1:02:05"}));
  EXPECT_EQ(controller.Selection(), 0);
}

// Without a current entry there is no remembered location, so the dialog opens on all bookmarks.
// The current-file view is then empty and its selection is -1.
TEST_F(BookmarksControllerTest, WithoutACurrentFileOpensOnAllBookmarks) {
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  EXPECT_EQ(controller.RememberedLocation(), "");
  EXPECT_EQ(controller.CurrentView(), View::AllBookmarks);
  EXPECT_EQ(ShownIds(controller), (std::vector<int>{b2_, other_, b1_, chapter_}));
  controller.SetView(View::CurrentFile);
  EXPECT_TRUE(controller.LineTexts().empty());
  EXPECT_EQ(controller.Selection(), -1);
}

TEST_F(BookmarksControllerTest, CurrentFileViewMatchesAWindowsPathInAnyCase) {
  player_.queue.entries = {"d:\\books\\CHAPTER 3.MP3"};
  player_.queue.current = 0;
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  EXPECT_EQ(ShownIds(controller), std::vector<int>{chapter_});
}

TEST_F(BookmarksControllerTest, EnterPlaysTheSelectedBookmarkAndCloses) {
  player_.queue.current = 0;
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  controller.SetView(View::AllBookmarks);
  controller.Select(2);  // b.mp3 @ 0:59
  EXPECT_EQ(controller.HandleListKey(Key::Enter), Result::CloseDialog);
  EXPECT_EQ(player_.playedEntries, std::vector<int>{1});
  EXPECT_EQ(player_.seeks, std::vector<double>{59.9});

  controller.Select(3);  // a file not in the queue
  EXPECT_TRUE(controller.PlaySelected());
  EXPECT_EQ(player_.queue.entries, std::vector<std::string>{"D:\\Books\\Chapter 3.mp3"});
  EXPECT_EQ(player_.seeks, (std::vector<double>{59.9, 3725.0}));
}

// The queued file has no bookmarks, so the view is empty and the selection is -1. Enter is still
// consumed (Handled) but neither plays anything nor closes the dialog.
TEST_F(BookmarksControllerTest, EnterWithoutASelectionDoesNothingButKeepsTheKey) {
  player_.queue.entries = {"/nothing/bookmarked.mp3"};
  player_.queue.current = 0;
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  ASSERT_EQ(controller.Selection(), -1);
  EXPECT_EQ(controller.HandleListKey(Key::Enter), Result::Handled);
  EXPECT_FALSE(controller.PlaySelected());
  EXPECT_TRUE(player_.playedEntries.empty());
  EXPECT_TRUE(player_.seeks.empty());
}

TEST_F(BookmarksControllerTest, DeleteRemovesTheRowAndSelectsTheLineTakingItsPlace) {
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  controller.Select(1);
  EXPECT_EQ(controller.HandleListKey(Key::Delete), Result::Handled);
  EXPECT_EQ(ShownIds(controller), (std::vector<int>{b2_, b1_, chapter_}));
  EXPECT_EQ(controller.Selection(), 1);
  controller.Select(2);
  EXPECT_EQ(controller.DeleteSelected(), 2);  // the last line: the new last is selected
  EXPECT_EQ(controller.Selection(), 1);

  std::vector<int> stored;
  for (const BookmarkRow& row : ListBookmarks()) stored.push_back(row.id);
  EXPECT_EQ(stored, (std::vector<int>{b2_, b1_}));
  ASSERT_EQ(player_.spoken.size(), 2u);
  EXPECT_EQ(player_.spoken[1], std::make_pair(std::string("Bookmark removed"), true));
}

TEST_F(BookmarksControllerTest, DeletingTheOnlyBookmarkOfAViewStillSpeaks) {
  player_.queue.current = 0;  // other.ogg: one bookmark
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  ASSERT_EQ(ShownIds(controller), std::vector<int>{other_});
  EXPECT_EQ(controller.DeleteSelected(), 0);
  EXPECT_TRUE(controller.LineTexts().empty());
  EXPECT_EQ(controller.Selection(), -1);
  EXPECT_EQ(player_.spoken.size(), 1u);
  // Gone from the whole list too, not only from the view.
  controller.SetView(View::AllBookmarks);
  EXPECT_EQ(ShownIds(controller), (std::vector<int>{b2_, b1_, chapter_}));

  EXPECT_EQ(controller.DeleteSelected(), 0);
  controller.Select(-1);
  EXPECT_EQ(controller.DeleteSelected(), -1);  // no selection: nothing happens
  EXPECT_EQ(player_.spoken.size(), 2u);
}

TEST_F(BookmarksControllerTest, ADeleteTheDatabaseRefusesKeepsTheLineAndSaysNothing) {
  CloseDatabase();
  // The database is reopened with a zero busy timeout so that a locked database makes the delete
  // fail at once instead of waiting.
  ASSERT_TRUE(OpenDatabase(folder_.Path(), /*busyTimeoutMs=*/0));
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  RawDatabase other(File());
  // A second connection holds an exclusive transaction, so the delete is refused and returns -1.
  // The lock is committed before the checks so that ListBookmarks can read. Line, selection and
  // stored rows all stay unchanged, and no removal is announced.
  ASSERT_TRUE(other.Execute("BEGIN EXCLUSIVE;"));
  EXPECT_EQ(controller.DeleteSelected(), -1);
  ASSERT_TRUE(other.Execute("COMMIT;"));
  EXPECT_EQ(ShownIds(controller).size(), 4u);
  EXPECT_EQ(controller.Selection(), 0);
  EXPECT_TRUE(player_.spoken.empty());
  EXPECT_EQ(ListBookmarks().size(), 4u);
}

// Escape asks for the dialog to close. An index outside 0..3 (-5, 4 with four lines, 100) clears
// the selection to -1 rather than being clamped, while 3, the last line, is accepted.
TEST_F(BookmarksControllerTest, EscapeClosesAndSelectionStaysInRange) {
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  EXPECT_EQ(controller.HandleListKey(Key::Escape), Result::CloseDialog);
  for (const int line : {-5, 4, 100}) {
    controller.Select(line);
    EXPECT_EQ(controller.Selection(), -1);
  }
  controller.Select(3);
  EXPECT_EQ(controller.Selection(), 3);
}

// Open reads the database again each time it is called. The bookmark added at 5 s then appears
// first, because it is the newest.
TEST_F(BookmarksControllerTest, OpeningAgainReadsBookmarksAddedSince) {
  player_.queue.current = 0;
  BookmarksController controller(player_.queue, player_.Host());
  controller.Open();
  ASSERT_EQ(controller.LineTexts().size(), 1u);
  player_.positionSeconds = 5.0;
  ASSERT_TRUE(AddBookmarkAtCurrentPosition(player_.queue, player_.Host()));
  controller.Open();
  EXPECT_EQ(controller.LineTexts(), (std::vector<std::string>{"other.ogg @ 0:05", "other.ogg @ 1:00:00"}));
}

// With no database the list is empty. Delete is still reported as Handled, but nothing is removed
// or spoken.
TEST(BookmarksControllerClosed, WithoutADatabaseTheListIsEmpty) {
  CloseDatabase();
  FakePlayer player;
  player.queue.entries = {"/a.mp3"};
  player.queue.current = 0;
  BookmarksController controller(player.queue, player.Host());
  controller.Open();
  EXPECT_TRUE(controller.LineTexts().empty());
  EXPECT_EQ(controller.HandleListKey(Key::Delete), Result::Handled);
  EXPECT_TRUE(player.spoken.empty());
}

// DialogTexts looks the texts up in the catalogue when it is called. A result taken after
// switching to French stays French, and the language is restored to "en" before it is checked.
TEST(BookmarksDialogTexts, ComeFromTheCatalogue) {
  BuildCatalogue();
  auto texts = BookmarksController::DialogTexts();
  EXPECT_EQ(texts.title, "Bookmarks");
  EXPECT_EQ(texts.showLabel, "&Show:");
  EXPECT_EQ(texts.hint, "Enter = jump, Delete = remove, Escape = close");
  EXPECT_EQ(texts.close, "Close");
  EXPECT_EQ(texts.viewNames, (std::vector<std::string>{"Current file", "All bookmarks"}));
  SetUiLanguage("fr");
  texts = BookmarksController::DialogTexts();
  SetUiLanguage("en");
  EXPECT_EQ(texts.title, "Signets");
  EXPECT_EQ(texts.viewNames, (std::vector<std::string>{"Fichier actuel", "Tous les signets"}));
}

}  // namespace
}  // namespace harkwell::testing
