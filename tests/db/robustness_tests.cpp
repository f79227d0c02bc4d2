// What the program meets outside the happy path: a closed connection, a folder
// that cannot hold the file, someone else's file, a locked or damaged database,
// and text that must go in and come out unchanged.
#include <sys/stat.h>

#include "db_test_support.h"
#include "support/log.h"

namespace harkwell::testing {
namespace {

// Calls every database operation once and expects the value it gives when no database is open: -1
// from the Add calls, false from the calls that return a flag, 0.0 from LoadPosition and empty
// lists. SavePosition, AddSongHistory and ClearSongHistory return nothing, so here they only have
// to run; the callers check the file afterwards where they can. Three tests share this list, so an
// operation added to the database layer belongs in it.
void ExpectEveryOperationGivesItsClosedValue() {
  SavePosition("/a.mp3", 5.0);
  EXPECT_DOUBLE_EQ(LoadPosition("/a.mp3"), 0.0);
  EXPECT_EQ(AddBookmark("/a.mp3", 5.0), -1);
  EXPECT_FALSE(DeleteBookmark(1));
  EXPECT_TRUE(ListBookmarks().empty());
  EXPECT_EQ(AddRadioFavorite("n", "u"), -1);
  EXPECT_FALSE(UpdateRadioFavorite(1, "n", "u"));
  EXPECT_FALSE(DeleteRadioFavorite(1));
  EXPECT_TRUE(ListRadioFavorites().empty());
  EXPECT_FALSE(SaveRadioFavoriteOrder({RadioFavoriteRow{}}));
  EXPECT_FALSE(ResetRadioFavoriteOrder());
  EXPECT_EQ(AddPodcastSubscription("n", "f", "i"), -1);
  EXPECT_FALSE(DeletePodcastSubscription(1));
  EXPECT_FALSE(TouchPodcastSubscription(1));
  EXPECT_TRUE(ListPodcastSubscriptions().empty());
  EXPECT_FALSE(SavePodcastOrder({PodcastSubscriptionRow{}}));
  EXPECT_FALSE(ResetPodcastOrder());
  EXPECT_EQ(AddScheduledEvent(ScheduledEventFields{}), -1);
  EXPECT_FALSE(UpdateScheduledEvent(1, ScheduledEventFields{}));
  EXPECT_FALSE(DeleteScheduledEvent(1));
  EXPECT_FALSE(SetScheduledEventEnabled(1, true));
  EXPECT_FALSE(SetScheduledEventLastRun(1, 1));
  EXPECT_FALSE(SetScheduledEventTime(1, 1));
  EXPECT_TRUE(ListScheduledEvents().empty());
  EXPECT_TRUE(ListDueScheduledEvents().empty());
  AddSongHistory("title");
  ClearSongHistory();
  EXPECT_TRUE(ListSongHistory().empty());
}

// One bookmark is written while the database is open, so the raw counts afterwards show that
// neither the refused AddBookmark nor SavePosition reached the file once it was closed: bookmarks
// stays at 1 and file_positions at 0.
TEST(ClosedDatabase, EveryOperationFailsQuietlyAndTouchesNothing) {
  TempFolder folder;
  ASSERT_TRUE(OpenDatabase(folder.Path()));
  ASSERT_GE(AddBookmark("/kept.mp3", 1.0), 0);
  CloseDatabase();
  {
    SCOPED_TRACE("after close");
    ExpectEveryOperationGivesItsClosedValue();
  }
  RawDatabase raw(DatabaseFilePath(folder.Path()));
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM bookmarks;"), "1");
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM file_positions;"), "0");
}

TEST(UnusableFolder, OpenFailsAndTheProgramRunsOn) {
  TempFolder folder;
  // Both paths tried below rest on this regular file. One asks for a folder inside it, and the
  // other names the file itself as the folder, so neither can hold a database.
  const auto regularFile = folder.Path() / "a file";
  WriteBytes(regularFile, "not a folder");
  // Root ignores permission bits, so the folder is made unusable by being a
  // path under a regular file.
  for (const auto& data : {regularFile / "data", regularFile}) {
    SCOPED_TRACE(data.string());
    EXPECT_FALSE(OpenDatabase(data));
    EXPECT_FALSE(IsDatabaseOpen());
    ExpectEveryOperationGivesItsClosedValue();
  }
  // The file keeps its bytes, so the failed opens neither wrote into it nor replaced it.
  EXPECT_EQ(ReadBytes(regularFile), "not a folder");
}

TEST(ForeignFile, IsNeitherOpenedNorChanged) {
  // Each case is written where the database file would be. The lengths given to the std::string
  // constructors keep zero bytes that a plain C string would cut off. The damaged case is 16
  // header bytes plus 4080 filler bytes, 4096 in all.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"text", "[Playback]\nVolume=50\n"},
      {"short", "SQLite"},
      {"binary", std::string("\x00\x01\x02\xff RIFF....WAVEfmt ", 22) + std::string(4096, 'x')},
      // SQLite's header followed by garbage: SQLite itself would call it
      // corrupt; it must still not be rewritten or replaced.
      {"damaged database", std::string("SQLite format 3\0", 16) + std::string(4080, '\x5a')},
  };
  TempFolder logFolder;
  const auto log = logFolder.Path() / "harkwell.log";
  // Logging starts before the loop and stops after it, so the check on the log text passes if any
  // one case wrote the message, not only if each did.
  LogStart(log);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const auto file = DatabaseFilePath(folder.Path());
    WriteBytes(file, c.bytes);
    EXPECT_FALSE(OpenDatabase(folder.Path()));
    ExpectEveryOperationGivesItsClosedValue();
    EXPECT_EQ(ReadBytes(file), c.bytes);
    // No -wal or -journal file is left beside the refused file, so opening did not start a write
    // on it.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    // Closing after a refused open means each case starts from a closed database, even if an open
    // had gone through.
    CloseDatabase();
  }
  LogStop();
  const std::string logText = ReadBytes(log);
  EXPECT_NE(logText.find("is not a SQLite database; it is left untouched"), std::string::npos)
      << logText;
}

// A zero-length file is taken as a new database and written to. The foreign contents above are
// refused, the six-byte "SQLite" case among them.
TEST(ForeignFile, AnEmptyFileBecomesTheDatabase) {
  TempFolder folder;
  WriteBytes(DatabaseFilePath(folder.Path()), "");
  ASSERT_TRUE(OpenDatabase(folder.Path()));
  EXPECT_GE(AddBookmark("/a.mp3", 1.0), 0);
  CloseDatabase();
}

TEST(LockedDatabase, WritesFailAfterTheTimeoutAndNothingIsLost) {
  TempFolder folder;
  const auto file = DatabaseFilePath(folder.Path());
  // The second argument is the wait that the test name calls the timeout. It is kept small so each
  // blocked write gives up quickly.
  ASSERT_TRUE(OpenDatabase(folder.Path(), 50));
  ASSERT_GE(AddBookmark("/before.mp3", 1.0), 0);

  RawDatabase other(file);
  ASSERT_TRUE(other.Execute("BEGIN IMMEDIATE;"));  // another process writing
  // While the other connection holds its write lock, the add returns -1 and the delete false.
  // SavePosition returns nothing, so it only has to come back rather than block the test.
  EXPECT_EQ(AddBookmark("/during.mp3", 2.0), -1);
  EXPECT_FALSE(DeleteBookmark(1));
  SavePosition("/during.mp3", 2.0);
  EXPECT_EQ(ListBookmarks().size(), 1u);  // readers go on in WAL mode
  ASSERT_TRUE(other.Execute("COMMIT;"));

  // After COMMIT, writes go through again. Two bookmarks rather than three show that the add
  // refused during the lock was dropped, not kept and replayed later.
  EXPECT_GE(AddBookmark("/after.mp3", 3.0), 0);
  EXPECT_EQ(ListBookmarks().size(), 2u);
  CloseDatabase();
}

TEST(LockedDatabase, AnExclusivelyLockedFileIsNotOpenedAndStaysIntact) {
  TempFolder folder;
  const auto file = DatabaseFilePath(folder.Path());
  RawDatabase other(file);
  // The table and its row are created outside a transaction, so they are committed before BEGIN
  // EXCLUSIVE takes the lock that keeps the program from opening the file.
  ASSERT_TRUE(
      other.Execute("CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, path "
                    "TEXT NOT NULL, position REAL NOT NULL, created INTEGER NOT NULL);"
                    "INSERT INTO bookmarks (path, position, created) VALUES ('/x', 1, 1);"
                    "BEGIN EXCLUSIVE;"));
  EXPECT_FALSE(OpenDatabase(folder.Path(), 50));
  // The failed open leaves the module closed, so the list is the empty closed value, not the
  // stored row.
  EXPECT_TRUE(ListBookmarks().empty());
  ASSERT_TRUE(other.Execute("COMMIT;"));

  // Once the lock is released the same file opens with its earlier row intact, so opening also
  // accepts a file that already has a bookmarks table.
  ASSERT_TRUE(OpenDatabase(folder.Path(), 50));
  ASSERT_EQ(ListBookmarks().size(), 1u);
  EXPECT_EQ(ListBookmarks()[0].path, "/x");
  CloseDatabase();
}

TEST(DamagedRows, ReadAsWellFormedValues) {
  TempFolder folder;
  ASSERT_TRUE(OpenDatabase(folder.Path()));
  {
    // The raw connection stores values of the wrong type and text with malformed UTF-8. The block
    // closes that connection before the program reads the rows.
    RawDatabase raw(DatabaseFilePath(folder.Path()));
    ASSERT_TRUE(raw.Execute(
        "INSERT INTO bookmarks (path, position, created) VALUES"
        " (CAST(X'2F61FF62C3' AS TEXT), 'not a number', 'yesterday'),"
        " (X'2F62', -7.5, 1);"  // a blob where text belongs
        "INSERT INTO radio_favorites (name, url, created) VALUES (42, CAST(X'EDA080' AS TEXT), 0);"
        "INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time,"
        " enabled, duration) VALUES ('Bad', 77, 5, '', 'soon', 'yes', -3);"
        "INSERT INTO song_history (title, timestamp) VALUES (CAST(X'C0AF' AS TEXT), 0);"))
        << raw.LastError();
  }
  // Reading turns each damaged value into a usable one. Text that is not a number reads as 0.0, a
  // blob in a text column reads as text, and malformed UTF-8 comes back with replacement
  // characters in place of the bad bytes.
  const auto bookmarks = ListBookmarks();
  ASSERT_EQ(bookmarks.size(), 2u);
  EXPECT_EQ(bookmarks[0].path,
            "/a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");  // invalid bytes replaced
  EXPECT_DOUBLE_EQ(bookmarks[0].position, 0.0);
  // The label is the path after its slash followed by the position. The second row's -7.5 also
  // shows as 0:00, so a negative position is not printed as negative.
  EXPECT_EQ(bookmarks[0].label,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD @ 0:00");
  EXPECT_EQ(bookmarks[1].path, "/b");
  EXPECT_EQ(bookmarks[1].label, "b @ 0:00");

  const auto favorites = ListRadioFavorites();
  ASSERT_EQ(favorites.size(), 1u);
  // An integer stored in a text column reads as its decimal text.
  EXPECT_EQ(favorites[0].name, "42");
  EXPECT_EQ(favorites[0].url, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a lone surrogate

  const auto events = ListScheduledEvents();
  ASSERT_EQ(events.size(), 1u);
  // The action number passes through unchanged, while the list line shows it as Unknown and shows
  // the enabled value 'yes' as Off. rfind from position 0 only tests whether list_text starts with
  // the prefix.
  EXPECT_EQ(events[0].action, 77);
  EXPECT_EQ(events[0].list_text.rfind("[Off] Bad - Unknown @ ", 0), 0u) << events[0].list_text;
  EXPECT_TRUE(ListDueScheduledEvents().empty());  // 'yes' is not enabled = 1

  EXPECT_EQ(ListSongHistory().at(0).title, "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong '/'
  CloseDatabase();
}

// One character from each of the 17 planes and the UTF-8 length boundaries.
std::string EveryPlane() {
  std::string text;
  // Encodes one code point as UTF-8, choosing the length by size: one byte below 0x80, two below
  // 0x800, three below 0x10000, otherwise four. For 0xE9 it gives 0xC0 | 3 = 0xC3, then 0x80 |
  // 0x29 = 0xA9.
  const auto append = [&](char32_t c) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  // 0x7F/0x80 and 0x7FF/0x800 sit on either side of the one-to-two and two-to-three byte changes.
  // 0xFFFF is the last three-byte value.
  for (char32_t c : {0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x4E2Du, 0xFFFDu, 0xFFFFu}) append(c);
  // % binds tighter than +, so the offset is 0x1F600 % 0x10000 = 0xF600. Plane 1 gives 0x1F600 and
  // plane 16 gives 0x10F600, which puts one four-byte character in each plane from 1 to 16.
  for (char32_t plane = 1; plane <= 16; ++plane) append(plane * 0x10000 + 0x1F600 % 0x10000);
  // 0x10FFFF is the largest value the four-byte branch is given.
  append(0x10FFFF);
  return text;
}

TEST(TextRoundTrip, EveryTextColumnStoresTheExactBytes) {
  // The texts mix quotes, SQL fragments, format directives, control characters, an inner zero byte
  // (kept by the length 10) and characters from every plane. Each must come back byte for byte
  // from every text column.
  const std::string texts[] = {
      "O'Brien's \"quoted\" `back` \\slash",
      "100% %s %n %d %%",
      "'; DROP TABLE bookmarks; --",
      "x'); DELETE FROM radio_favorites; SELECT ('",
      "tab\there\nnew line - dash",
      std::string("nul\0inside", 10),
      EveryPlane(),
  };
  TempFolder folder;
  ASSERT_TRUE(OpenDatabase(folder.Path()));
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    SavePosition(text, 42.5);
    EXPECT_DOUBLE_EQ(LoadPosition(text), 42.5);

    const int bookmark = AddBookmark(text, 1.0);
    ASSERT_GE(bookmark, 0);
    // at(0) is taken as the bookmark just added, so this relies on the newest bookmark being
    // listed first.
    EXPECT_EQ(ListBookmarks().at(0).path, text);

    const int favorite = AddRadioFavorite(text, text + "/url");
    ASSERT_GE(favorite, 0);
    ASSERT_TRUE(UpdateRadioFavorite(favorite, text + "!", text));
    // Rows from earlier texts are in the list too, so the row is found by the id the add returned
    // rather than by its position.
    bool found = false;
    for (const auto& row : ListRadioFavorites()) {
      if (row.id == favorite) found = row.name == text + "!" && row.url == text;
    }
    EXPECT_TRUE(found);

    ASSERT_GE(AddPodcastSubscription(text, "feed:" + text, "image:" + text), 0);
    found = false;
    for (const auto& row : ListPodcastSubscriptions()) {
      // The podcast's id is not kept, so its row is found by the feed URL built from this text.
      if (row.feed_url == "feed:" + text)
        found = row.name == text && row.image_url == "image:" + text;
    }
    EXPECT_TRUE(found);

    ScheduledEventFields event;
    event.name = text;
    event.source_path = text;
    const int eventId = AddScheduledEvent(event);
    ASSERT_GE(eventId, 0);
    found = false;
    for (const auto& row : ListScheduledEvents()) {
      if (row.id == eventId) found = row.name == text && row.source_path == text;
    }
    EXPECT_TRUE(found);

    AddSongHistory(text);
    EXPECT_EQ(ListSongHistory().at(0).title, text);
    AddSongHistory(text);  // the exact bytes are recognised as a repeat
  }
  EXPECT_EQ(ListBookmarks().size(), std::size(texts));  // no table was dropped or emptied
  EXPECT_EQ(ListRadioFavorites().size(), std::size(texts));
  // The history holds one entry per text although AddSongHistory ran twice for each.
  EXPECT_EQ(ListSongHistory().size(), std::size(texts));
  CloseDatabase();
}

}  // namespace
}  // namespace harkwell::testing
