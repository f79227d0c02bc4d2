// Schema creation and migration. There is no version number: every statement
// is idempotent in effect, and a migration whose column is already there is
// skipped, so all of them run on every start.
#include "db/schema.h"

#include "db/statement.h"

namespace harkwell {
namespace {

constexpr const char* kCreateFilePositions =
    "CREATE TABLE IF NOT EXISTS file_positions (  path TEXT PRIMARY KEY,  position REAL,  "
    "last_updated INTEGER);";

// Created after file_positions; a failure of any of them is not fatal.
constexpr const char* kCreateOtherTables[] = {
    "CREATE TABLE IF NOT EXISTS bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT NOT "
    "NULL,  position REAL NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name "
    "TEXT NOT NULL,  url TEXT NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "name TEXT NOT NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER "
    "NOT NULL);",
    "CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name "
    "TEXT NOT NULL,  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT NOT "
    "NULL,  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  repeat_type "
    "INTEGER DEFAULT 0,  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  duration INTEGER "
    "DEFAULT 0,  stop_action INTEGER DEFAULT 0,  clock_minute INTEGER DEFAULT -1);",
};

// Whether `table` already has `column`; lets the start skip migrations that
// would only fail (and fill the log) on every run after the first.
bool HasColumn(sqlite3* connection, const char* table, const char* column) {
  Statement statement(connection, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?;");
  statement.BindText(table).BindText(column);
  return statement.StepRow();
}

// In order. Columns added here keep existing rows, which take the default.
struct Migration {
  const char* sql;
  const char* table;   // with `column`: the column the statement adds,
  const char* column;  // so that it is skipped once present
};
constexpr Migration kMigrations[] = {
    {"ALTER TABLE scheduled_events ADD COLUMN duration INTEGER DEFAULT 0;", "scheduled_events",
     "duration"},
    {"ALTER TABLE scheduled_events ADD COLUMN stop_action INTEGER DEFAULT 0;", "scheduled_events",
     "stop_action"},
    {"ALTER TABLE radio_favorites ADD COLUMN sort_order INTEGER DEFAULT 0;", "radio_favorites",
     "sort_order"},
    {"ALTER TABLE podcast_subscriptions ADD COLUMN sort_order INTEGER DEFAULT 0;",
     "podcast_subscriptions", "sort_order"},
    {"ALTER TABLE scheduled_events ADD COLUMN clock_minute INTEGER DEFAULT -1;", "scheduled_events",
     "clock_minute"},
    // The minute check asks for enabled events whose time has come: with this
    // it reads only the index entries of those, however many events are stored.
    {"CREATE INDEX IF NOT EXISTS scheduled_events_due ON scheduled_events (enabled, scheduled_time, "
     "last_run);",
     nullptr, nullptr},
    {"CREATE TABLE IF NOT EXISTS song_history (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT "
     "NOT NULL, timestamp INTEGER NOT NULL);",
     nullptr, nullptr},
};

bool RunSchemaStatements(sqlite3* connection) {
  if (!ExecuteStatement(connection, kCreateFilePositions)) return false;
  for (const char* sql : kCreateOtherTables) ExecuteStatement(connection, sql);
  for (const Migration& migration : kMigrations) {
    if (migration.column != nullptr && HasColumn(connection, migration.table, migration.column)) {
      continue;
    }
    ExecuteStatement(connection, migration.sql);
  }
  return true;
}

}  // namespace

// One transaction, so that a file needing several changes pays for one commit
// instead of one per statement; a failing statement inside it undoes only
// itself. Should the commit fail, the statements run again one by one.
bool ApplySchema(sqlite3* connection) {
  if (ExecuteStatement(connection, "BEGIN;")) {
    if (!RunSchemaStatements(connection)) {
      ExecuteStatement(connection, "ROLLBACK;");
      return false;
    }
    if (ExecuteStatement(connection, "COMMIT;")) return true;
    ExecuteStatement(connection, "ROLLBACK;");
  }
  return RunSchemaStatements(connection);
}

}  // namespace harkwell
