// A fresh database gets every table; a file made by an older version gains the
// new columns with their defaults and keeps all its rows.
#include "db_test_support.h"

namespace harkwell::testing {
namespace {

// Joins the table's column names with commas in declared order, so each expectation below pins
// both which columns exist and their order.
std::string ColumnsOf(RawDatabase& raw, const std::string& table) {
  return raw.Scalar("SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "');");
}

TEST(Schema, FreshDatabaseHasEveryTableInWalMode) {
  TempFolder folder;
  const auto data = folder.Path() / "not yet made";  // the data folder is created when missing
  ASSERT_TRUE(OpenDatabase(data));
  EXPECT_TRUE(IsDatabaseOpen());
  EXPECT_TRUE(OpenDatabase(data));  // already open: still true
  CloseDatabase();
  CloseDatabase();  // closing twice does nothing
  EXPECT_FALSE(IsDatabaseOpen());

  // The raw connection opens after CloseDatabase, so it reads what was stored in the file,
  // including the WAL journal mode, which SQLite keeps in the file itself.
  RawDatabase raw(DatabaseFilePath(data));
  EXPECT_EQ(raw.Scalar("PRAGMA journal_mode;"), "wal");
  EXPECT_EQ(ColumnsOf(raw, "file_positions"), "path,position,last_updated");
  EXPECT_EQ(ColumnsOf(raw, "bookmarks"), "id,path,position,created");
  EXPECT_EQ(ColumnsOf(raw, "radio_favorites"), "id,name,url,created,sort_order");
  EXPECT_EQ(ColumnsOf(raw, "podcast_subscriptions"),
            "id,name,feed_url,image_url,last_updated,sort_order");
  EXPECT_EQ(ColumnsOf(raw, "scheduled_events"),
            "id,name,action,source_type,source_path,radio_station_id,scheduled_time,repeat_type,"
            "enabled,last_run,duration,stop_action,clock_minute");
  EXPECT_EQ(ColumnsOf(raw, "song_history"), "id,title,timestamp");
  // The minute check's query reads this index rather than every event.
  EXPECT_EQ(raw.Scalar("SELECT group_concat(name) FROM pragma_index_info('scheduled_events_due');"),
            "enabled,scheduled_time,last_run");
}

// The file is built with an older schema: it has no sort_order, duration, stop_action or
// clock_minute columns and no song_history table, and holds one or two rows per table.
TEST(Schema, OldDatabaseIsMigratedAndKeepsItsRows) {
  TempFolder folder;
  {
    RawDatabase raw(DatabaseFilePath(folder.Path()));
    ASSERT_TRUE(raw.Execute(
        "CREATE TABLE file_positions (  path TEXT PRIMARY KEY,  position REAL,  last_updated "
        "INTEGER);"
        "CREATE TABLE bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT NULL,  "
        "position REAL NOT NULL,  created INTEGER NOT NULL);"
        "CREATE TABLE radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT NULL,"
        "  url TEXT NOT NULL,  created INTEGER NOT NULL);"
        "CREATE TABLE podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT "
        "NOT "
        "NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER NOT NULL);"
        "CREATE TABLE scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT NOT "
        "NULL,  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT NULL,"
        "  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type "
        "INTEGER DEFAULT 0,  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0);"
        "INSERT INTO file_positions VALUES ('/books/a.mp3', 754.5, 1700000000);"
        "INSERT INTO bookmarks (path, position, created) VALUES ('/books/a.mp3', 12.0, 1700000000);"
        "INSERT INTO radio_favorites (name, url, created) VALUES ('Zeta', 'http://z', 1),"
        " ('alpha', 'http://a', 2);"
        "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated)"
        " VALUES ('Pod', 'http://feed', NULL, 5);"
        "INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time)"
        " VALUES ('News', 0, 1, 'http://radio', 1700000000);"))
        << raw.LastError();
  }
  ASSERT_TRUE(OpenDatabase(folder.Path()));
  EXPECT_DOUBLE_EQ(LoadPosition("/books/a.mp3"), 754.5);
  ASSERT_EQ(ListBookmarks().size(), 1u);

  // Zeta was inserted before alpha, yet alpha is listed first. A case-sensitive byte order would
  // put Zeta first, since 'Z' sorts before 'a'.
  const auto favorites = ListRadioFavorites();
  ASSERT_EQ(favorites.size(), 2u);
  EXPECT_EQ(favorites[0].name, "alpha");  // sort_order 0 everywhere: by name, any case
  EXPECT_EQ(favorites[1].sort_order, 0);

  const auto podcasts = ListPodcastSubscriptions();
  ASSERT_EQ(podcasts.size(), 1u);
  EXPECT_EQ(podcasts[0].image_url, "");  // NULL reads as empty
  EXPECT_EQ(podcasts[0].sort_order, 0);

  const auto events = ListScheduledEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "News");
  // The added columns read back as their defaults, 0 for duration and stop_action and -1 for
  // clock_minute. enabled keeps the old table's default of 1.
  EXPECT_EQ(events[0].duration, 0);
  EXPECT_EQ(events[0].stop_action, 0);
  EXPECT_EQ(events[0].clock_minute, -1);
  EXPECT_TRUE(events[0].enabled);

  AddSongHistory("First song");  // the table came with the migration
  EXPECT_EQ(ListSongHistory().size(), 1u);
  CloseDatabase();

  // A second start finds everything in place and changes nothing.
  ASSERT_TRUE(OpenDatabase(folder.Path()));
  // The counts match after the second open, so migrating a file that is already migrated adds no
  // rows and drops none.
  EXPECT_EQ(ListRadioFavorites().size(), 2u);
  EXPECT_EQ(ListSongHistory().size(), 1u);
  CloseDatabase();
}

}  // namespace
}  // namespace harkwell::testing
