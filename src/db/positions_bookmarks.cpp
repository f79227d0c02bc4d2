// Resume positions and bookmarks: file_positions and bookmarks tables.
#include <sqlite3.h>

#include "db/connection.h"
#include "db/library_database.h"
#include "db/row_text.h"
#include "db/statement.h"

namespace harkwell {

// INSERT OR REPLACE on the primary key path keeps one row per location and overwrites its position
// and time. Failures are ignored.
void SavePosition(std::string_view path, double seconds) {
  if (DatabaseConnection() == nullptr) return;
  Statement statement(DatabaseConnection(),
                      "INSERT OR REPLACE INTO file_positions (path, position, last_updated) "
                      "VALUES (?, ?, ?);");
  statement.BindText(path).BindDouble(seconds).BindInt64(NowUnixSeconds());
  statement.StepDone();
}

// Returns 0.0 when the database is closed, when no row exists, or when the read fails, so every
// such case resumes from the start.
double LoadPosition(std::string_view path) {
  if (DatabaseConnection() == nullptr) return 0.0;
  Statement statement(DatabaseConnection(), "SELECT position FROM file_positions WHERE path = ?;");
  statement.BindText(path);
  return statement.StepRow() ? statement.ColumnDouble(0) : 0.0;
}

// The rowid is read from the same connection right after the insert, before anything else can
// insert.
int AddBookmark(std::string_view path, double seconds) {
  sqlite3* connection = DatabaseConnection();
  if (connection == nullptr) return -1;
  Statement statement(connection,
                      "INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?);");
  statement.BindText(path).BindDouble(seconds).BindInt64(NowUnixSeconds());
  if (!statement.StepDone()) return -1;
  return static_cast<int>(sqlite3_last_insert_rowid(connection));
}

// Returns true even when no bookmark has that id.
bool DeleteBookmark(int id) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(), "DELETE FROM bookmarks WHERE id = ?;");
  statement.BindInt(id);
  return statement.StepDone();
}

// Bookmarks created in the same second are ordered by id, so the later one comes first. Each label
// is built as its row is read.
std::vector<BookmarkRow> ListBookmarks() {
  std::vector<BookmarkRow> rows;
  if (DatabaseConnection() == nullptr) return rows;
  Statement statement(
      DatabaseConnection(),
      "SELECT id, path, position, created FROM bookmarks ORDER BY created DESC, id DESC;");
  while (statement.StepRow()) {
    BookmarkRow& row = rows.emplace_back();
    row.id = statement.ColumnInt(0);
    row.path = statement.ColumnText(1);
    row.position = statement.ColumnDouble(2);
    row.created = statement.ColumnInt64(3);
    row.label = BookmarkLabel(row.path, row.position);
  }
  return rows;
}

}  // namespace harkwell
