// Song history: stream titles as heard, the newest 100 kept, a title equal
// to the newest one not stored again (stations repeat their metadata).
#include "db/connection.h"
#include "db/library_database.h"
#include "db/statement.h"

namespace harkwell {
namespace {

bool IsNewestTitle(std::string_view title) {
  Statement newest(DatabaseConnection(),
                   "SELECT title FROM song_history ORDER BY id DESC LIMIT 1;");
  if (!newest.StepRow()) return false;
  // Compared as stored bytes, not through the UTF-8 repair of ColumnText.
  return std::string_view(newest.ColumnBytes(0)) == title;
}

}  // namespace

void AddSongHistory(std::string_view title) {
  if (DatabaseConnection() == nullptr || title.empty() || IsNewestTitle(title)) return;
  Statement insert(DatabaseConnection(),
                   "INSERT INTO song_history (title, timestamp) VALUES (?, ?);");
  insert.BindText(title).BindInt64(NowUnixSeconds());
  insert.StepDone();
  ExecuteStatement(DatabaseConnection(),
                   "DELETE FROM song_history WHERE id NOT IN (SELECT id FROM song_history ORDER BY "
                   "id DESC LIMIT 100);");
}

void ClearSongHistory() {
  if (DatabaseConnection() != nullptr)
    ExecuteStatement(DatabaseConnection(), "DELETE FROM song_history;");
}

std::vector<SongHistoryRow> ListSongHistory() {
  std::vector<SongHistoryRow> rows;
  if (DatabaseConnection() == nullptr) return rows;
  Statement statement(DatabaseConnection(),
                      "SELECT id, title, timestamp FROM song_history ORDER BY id DESC LIMIT 100;");
  while (statement.StepRow()) {
    SongHistoryRow& row = rows.emplace_back();
    row.id = statement.ColumnInt(0);
    row.title = statement.ColumnText(1);
    row.timestamp = statement.ColumnInt64(2);
  }
  return rows;
}

}  // namespace harkwell
