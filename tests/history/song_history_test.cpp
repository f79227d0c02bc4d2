// Song history on a real database file: capture from stream titles (repeats,
// the 100-entry limit, the announcement), the list lines, and the dialog's
// copy, clear and keys through the controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "db/db_test_support.h"
#include "history/song_history_capture.h"
#include "history/song_history_controller.h"
#include "history/song_history_line.h"
#include "i18n/catalogue.h"
#include "i18n/ui_language.h"

namespace harkwell::testing {
namespace {

using Spoken = std::vector<std::pair<std::string, bool>>;

// Each call returns a callback that appends the spoken text and its interrupt flag to `spoken`. It
// captures the vector by reference, so the vector must outlive the callback; in the dialog fixture
// `spoken_` is declared before `controller_` for that reason.
std::function<void(std::string_view, bool)> Recorder(Spoken& spoken) {
  return [&spoken](std::string_view text, bool interrupt) { spoken.emplace_back(text, interrupt); };
}

// Reads the titles back from the database through ListSongHistory, in whatever order that returns
// them. It shows what was stored, as opposed to what was announced.
std::vector<std::string> StoredTitles() {
  std::vector<std::string> titles;
  for (const SongHistoryRow& row : ListSongHistory()) titles.push_back(row.title);
  return titles;
}

using SongHistoryCapture = OpenDatabaseTest;

// Five captures give three rows: a title equal to the one just before it is not stored again, but
// "A - One" after "B - Two" is. Every capture still returns true and is spoken, so the repeat at
// index 1 is announced with interrupt set.
TEST_F(SongHistoryCapture, RepeatedMetadataIsStoredOnceAndEveryChangeIsAnnounced) {
  Spoken spoken;
  for (const char* title : {"A - One", "A - One", "A - One", "B - Two", "A - One"}) {
    EXPECT_TRUE(CaptureStreamTitle(title, true, Recorder(spoken)));
  }
  EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"A - One", "B - Two", "A - One"}));
  // The announcement does not depend on whether the title was stored.
  ASSERT_EQ(spoken.size(), 5u);
  EXPECT_EQ(spoken[1], std::make_pair(std::string("A - One"), true));
}

TEST_F(SongHistoryCapture, EmptyTitlesAreIgnoredAndAnnouncementsFollowTheSetting) {
  Spoken spoken;
  // An empty title returns false and is neither stored nor spoken.
  EXPECT_FALSE(CaptureStreamTitle("", true, Recorder(spoken)));
  // With the announce flag false the title is stored but nothing is said.
  EXPECT_TRUE(CaptureStreamTitle("Quiet", false, Recorder(spoken)));
  EXPECT_TRUE(spoken.empty());
  EXPECT_EQ(StoredTitles(), std::vector<std::string>{"Quiet"});
}

TEST_F(SongHistoryCapture, KeepsTheNewestHundred) {
  // 101 captures: the oldest, "Song 1", is dropped, leaving Song 101 down to Song 2 newest first.
  // An empty desktop is enough for Open to load the entries.
  for (int index = 1; index <= 101; ++index) CaptureStreamTitle("Song " + std::to_string(index), false);
  SongHistoryController controller;
  controller.Open({});
  ASSERT_EQ(controller.Entries().size(), 100u);
  EXPECT_EQ(controller.Entries().front().title, "Song 101");
  EXPECT_EQ(controller.Entries().back().title, "Song 2");
}

// A plain TEST, not the fixture, so no database is opened here; CloseDatabase makes sure none is
// left open. Capture still reports true and speaks once, and the controller lists nothing.
TEST(SongHistoryCaptureClosed, WithoutADatabaseTheTitleIsStillAnnounced) {
  CloseDatabase();
  Spoken spoken;
  EXPECT_TRUE(CaptureStreamTitle("Live", true, Recorder(spoken)));
  EXPECT_EQ(spoken.size(), 1u);
  SongHistoryController controller;
  controller.Open({});
  EXPECT_TRUE(controller.LineTexts().empty());
}

// Lines are in local time; the tests pin the zone to UTC.
class UtcZone : public ::testing::Environment {
 public:
  void SetUp() override {
    // Setting TZ alone is not enough; tzset makes the local-time conversions read the new zone.
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
// Registering from a namespace-scope initializer runs before the tests start. gtest takes
// ownership of the environment.
const auto* const kUtcZone = ::testing::AddGlobalTestEnvironment(new UtcZone);

TEST(SongHistoryLine, TitleTabAndLocalTime) {
  const struct {
    const char* title;
    std::int64_t timestamp;
    const char* line;
  } cases[] = {
      {"Artist - Title", 1700000000, "Artist - Title\t2023-11-14 22:13:20"},
      {"Caf\xC3\xA9 \xE2\x99\xAA", 0, "Caf\xC3\xA9 \xE2\x99\xAA\t1970-01-01 00:00:00"},
      {"two\nlines\tand\rtab", 86399, "two lines and tab\t1970-01-01 23:59:59"},
      {"far future", std::numeric_limits<std::int64_t>::max(), "far future\t?"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.line);
    // The row's first field is 1 and plays no part in the expected text.
    EXPECT_EQ(SongHistoryLine({1, test.title, test.timestamp}), test.line);
  }
}

class SongHistoryDialogTest : public OpenDatabaseTest {
 protected:
  void SetUp() override {
    OpenDatabaseTest::SetUp();
    // Three titles captured oldest to newest and not announced. The middle one holds a tab so the
    // tests can tell the list line from the copied title.
    for (const char* title : {"First", "Band - Tab\there", "Newest"}) CaptureStreamTitle(title, false);
  }

  SongHistoryDesktop Desktop() {
    return {[this](std::string_view text) {
              // Switching clipboardWorks_ off makes the copy fail without touching clipboard_, as
              // a busy clipboard would.
              if (!clipboardWorks_) return false;
              clipboard_ = text;
              return true;
            },
            [this](std::string_view question, std::string_view caption) {
              // Records each confirmation question with its caption and answers with whatever
              // answerYes_ holds at that moment.
              questions_.emplace_back(question, caption);
              return answerYes_;
            }};
  }

  Spoken spoken_;
  // Built with a recorder over spoken_, so every announcement the controller makes can be checked.
  SongHistoryController controller_{Recorder(spoken_)};
  std::string clipboard_;
  bool clipboardWorks_ = true;
  bool answerYes_ = true;
  std::vector<std::pair<std::string, std::string>> questions_;
};

TEST_F(SongHistoryDialogTest, ListsNewestFirstWithTheFirstLineSelected) {
  controller_.Open(Desktop());
  const auto lines = controller_.LineTexts();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 7), "Newest\t");
  // The stored tab shows as a space in the list line.
  EXPECT_EQ(lines[1].substr(0, 15), "Band - Tab here");
  EXPECT_EQ(controller_.Selection(), 0);
}

TEST_F(SongHistoryDialogTest, CtrlCCopiesTheStoredTitleExactlyAndSpeaks) {
  controller_.Open(Desktop());
  controller_.Select(1);
  EXPECT_EQ(controller_.HandleListKey(SongHistoryController::ListKey::Copy),
            SongHistoryController::KeyResult::Handled);
  // The clipboard gets the stored title with its tab intact, not the list line.
  EXPECT_EQ(clipboard_, "Band - Tab\there");
  ASSERT_EQ(spoken_.size(), 1u);
  EXPECT_EQ(spoken_[0], std::make_pair(std::string("Song copied"), true));
}

TEST_F(SongHistoryDialogTest, NothingIsCopiedOrSpokenWhenTheCopyCannotHappen) {
  controller_.Open(Desktop());
  controller_.Select(-1);
  EXPECT_FALSE(controller_.CopySelected());  // no selection
  controller_.Select(0);
  clipboardWorks_ = false;
  EXPECT_FALSE(controller_.CopySelected());  // the clipboard is busy
  // The Copy key reports Handled even when nothing was copied.
  EXPECT_EQ(controller_.HandleListKey(SongHistoryController::ListKey::Copy),
            SongHistoryController::KeyResult::Handled);  // still swallowed
  RawDatabase raw(File());
  // The raw insert stores an empty title, which CaptureStreamTitle would refuse. Reopening reloads
  // the entries from the file.
  ASSERT_TRUE(raw.Execute("INSERT INTO song_history (title, timestamp) VALUES ('', 1);"));
  clipboardWorks_ = true;
  controller_.Open(Desktop());
  ASSERT_EQ(controller_.Entries()[0].title, "");
  EXPECT_FALSE(controller_.CopySelected());  // an empty title
  EXPECT_TRUE(spoken_.empty());
  EXPECT_TRUE(clipboard_.empty());
}

TEST_F(SongHistoryDialogTest, ClearAsksFirstAndNoKeepsEveryEntry) {
  controller_.Open(Desktop());
  answerYes_ = false;
  // Answering no returns false and leaves the list and the database as they were.
  EXPECT_FALSE(controller_.ClearAfterConfirmation());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], std::make_pair(std::string("Clear all song history?"),
                                          std::string("Song History")));
  EXPECT_EQ(controller_.LineTexts().size(), 3u);
  EXPECT_EQ(StoredTitles().size(), 3u);

  answerYes_ = true;
  // Answering yes empties both the list and the table. It also clears the selection to -1, so
  // copying afterwards fails.
  EXPECT_TRUE(controller_.ClearAfterConfirmation());
  EXPECT_TRUE(controller_.LineTexts().empty());
  EXPECT_EQ(controller_.Selection(), -1);
  EXPECT_TRUE(StoredTitles().empty());
  EXPECT_FALSE(controller_.CopySelected());
}

TEST_F(SongHistoryDialogTest, EscapeClosesAndClosingForgetsTheDesktop) {
  controller_.Open(Desktop());
  EXPECT_EQ(controller_.HandleListKey(SongHistoryController::ListKey::Escape),
            SongHistoryController::KeyResult::CloseDialog);
  // Close drops the desktop callbacks and the lines. Clearing then has nothing to ask with and
  // returns false, leaving all three rows.
  controller_.Close();
  EXPECT_TRUE(controller_.LineTexts().empty());
  EXPECT_FALSE(controller_.ClearAfterConfirmation());  // no question to ask: nothing cleared
  EXPECT_EQ(StoredTitles().size(), 3u);
}

TEST(SongHistoryDialogTexts, ComeFromTheCatalogue) {
  BuildCatalogue();
  SetUiLanguage("fr");
  // DialogTexts reads the catalogue in the current language at call time. The language is set back
  // to "en" before any assertion, so a failure cannot leave French for later tests; the last call
  // shows the English label.
  const auto texts = SongHistoryController::DialogTexts();
  SetUiLanguage("en");
  EXPECT_EQ(texts.title, "Historique des titres");
  EXPECT_EQ(texts.copy, "&Copier");
  EXPECT_EQ(texts.clear, "&Effacer");
  EXPECT_EQ(texts.close, "Fermer");
  EXPECT_EQ(SongHistoryController::DialogTexts().label,
            "Recent songs captured from stream metadata (Ctrl+C to copy):");
}

}  // namespace
}  // namespace harkwell::testing
