// Radio favourites and podcast subscriptions. Both lists are alphabetical
// while every sort_order is 0 and follow the user's order once one is saved;
// a new row then goes last.
#include <sqlite3.h>

#include <algorithm>

#include "db/connection.h"
#include "db/library_database.h"
#include "db/ordered_lists.h"
#include "db/statement.h"

namespace harkwell {
namespace {

// Steps the insert once and, when it finishes, reads the connection's last inserted rowid. That
// read has to come right after this step, before any other insert on the same connection, or it
// returns that other row's id. The result is -1 when the step fails.
int LastInsertedIdOrFailure(Statement& statement) {
  if (!statement.StepDone()) return -1;
  return static_cast<int>(sqlite3_last_insert_rowid(DatabaseConnection()));
}

// Binds `id` as the only parameter. The result is true whenever the statement finishes, including
// when no row has that id.
bool RunWithId(const char* sql, int id) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(), sql);
  statement.BindInt(id);
  return statement.StepDone();
}

bool RunWithoutParameters(const char* sql) {
  return DatabaseConnection() != nullptr && ExecuteStatement(DatabaseConnection(), sql);
}

// Keeps the rows' order, not their sort_order fields. SaveListOrder turns that order into
// positions 1, 2, 3, ...
template <typename Row>
std::vector<int> IdsOf(const std::vector<Row>& rows) {
  std::vector<int> ids;
  ids.reserve(rows.size());
  for (const Row& row : rows) ids.push_back(row.id);
  return ids;
}

}  // namespace

// The subquery chooses the new row's sort_order. With a saved order 1..5, MAX is 5 and the row
// gets 6, so it goes last. When every row is 0, it gets 0 and stays alphabetical. On an empty
// table MAX is NULL, NULL > 0 is not true, and the row gets 0.
int AddRadioFavorite(std::string_view name, std::string_view url) {
  if (DatabaseConnection() == nullptr) return -1;
  Statement statement(DatabaseConnection(),
                      "INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, "
                      "?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 "
                      "END FROM radio_favorites));");
  statement.BindText(name).BindText(url).BindInt64(NowUnixSeconds());
  return LastInsertedIdOrFailure(statement);
}

// An empty list returns 0 without touching the database. If BEGIN fails, each insert commits on
// its own and the count is still returned. Inside the transaction each insert sees the ones before
// it, so with a saved order the new rows get increasing positions in list order. A failed COMMIT
// is rolled back and reports 0, however many inserts had succeeded.
int AddRadioFavorites(const std::vector<std::pair<std::string, std::string>>& stations) {
  if (DatabaseConnection() == nullptr || stations.empty()) return 0;
  const bool inTransaction = ExecuteStatement(DatabaseConnection(), "BEGIN;");
  int added = 0;
  for (const auto& [name, url] : stations) {
    if (AddRadioFavorite(name, url) >= 0) ++added;
  }
  if (inTransaction && !ExecuteStatement(DatabaseConnection(), "COMMIT;")) {
    ExecuteStatement(DatabaseConnection(), "ROLLBACK;");
    return 0;
  }
  return added;
}

// Leaves created and sort_order as they are. Returns true even when no row has that id.
bool UpdateRadioFavorite(int id, std::string_view name, std::string_view url) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(),
                      "UPDATE radio_favorites SET name = ?, url = ? WHERE id = ?;");
  statement.BindText(name).BindText(url).BindInt(id);
  return statement.StepDone();
}

bool DeleteRadioFavorite(int id) {
  return RunWithId("DELETE FROM radio_favorites WHERE id = ?;", id);
}

// Rows with sort_order 0 sort before numbered ones. Ties, including the all-zero case, fall back
// to the name compared without case.
std::vector<RadioFavoriteRow> ListRadioFavorites() {
  std::vector<RadioFavoriteRow> rows;
  if (DatabaseConnection() == nullptr) return rows;
  Statement statement(DatabaseConnection(),
                      "SELECT id, name, url, created, sort_order FROM radio_favorites ORDER BY "
                      "sort_order ASC, name COLLATE NOCASE ASC;");
  while (statement.StepRow()) {
    RadioFavoriteRow& row = rows.emplace_back();
    row.id = statement.ColumnInt(0);
    row.name = statement.ColumnText(1);
    row.url = statement.ColumnText(2);
    row.created = statement.ColumnInt64(3);
    row.sort_order = statement.ColumnInt(4);
  }
  return rows;
}

bool SaveRadioFavoriteOrder(const std::vector<RadioFavoriteRow>& rows) {
  return SaveListOrder(DatabaseConnection(),
                       "UPDATE radio_favorites SET sort_order = ? WHERE id = ?;", IdsOf(rows));
}

// Once every value is 0, the list is alphabetical again, and the next added row also gets 0
// instead of going last.
bool ResetRadioFavoriteOrder() {
  return RunWithoutParameters("UPDATE radio_favorites SET sort_order = 0;");
}

// Uses the same sort_order rule as AddRadioFavorite. feed_url is UNIQUE in the schema, so adding a
// feed that is already subscribed fails and returns -1.
int AddPodcastSubscription(std::string_view name, std::string_view feedUrl,
                           std::string_view imageUrl) {
  if (DatabaseConnection() == nullptr) return -1;
  Statement statement(DatabaseConnection(),
                      "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, "
                      "sort_order) VALUES (?, ?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN "
                      "MAX(sort_order) + 1 ELSE 0 END FROM podcast_subscriptions));");
  statement.BindText(name).BindText(feedUrl).BindText(imageUrl).BindInt64(NowUnixSeconds());
  return LastInsertedIdOrFailure(statement);
}

// Every id starts at -1. Without a connection, or when BEGIN fails, nothing is inserted and all
// ids stay -1. One prepared insert is reused for every feed, with an empty image_url.
std::vector<int> AddPodcastSubscriptions(const std::vector<std::pair<std::string, std::string>>& feeds) {
  std::vector<int> ids(feeds.size(), -1);
  sqlite3* connection = DatabaseConnection();
  if (connection == nullptr || !ExecuteStatement(connection, "BEGIN;")) return ids;
  {
    // The insert is finalised at the end of this block, before COMMIT or ROLLBACK runs.
    Statement statement(connection,
                        "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) "
                        "VALUES (?, ?, '', ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 "
                        "ELSE 0 END FROM podcast_subscriptions));");
    for (std::size_t i = 0; i < feeds.size(); ++i) {
      // Reset clears the previous step and bindings so that the same statement can take the next
      // feed.
      statement.Reset();
      statement.BindText(feeds[i].first).BindText(feeds[i].second).BindInt64(NowUnixSeconds());
      // A duplicate feed fails only its own insert, which leaves -1 at that index while the later
      // feeds go on.
      ids[i] = LastInsertedIdOrFailure(statement);
    }
  }
  // When the commit fails, none of the rows were kept, so every id is set back to -1.
  if (!ExecuteStatement(connection, "COMMIT;")) {
    ExecuteStatement(connection, "ROLLBACK;");
    std::fill(ids.begin(), ids.end(), -1);
  }
  return ids;
}

bool DeletePodcastSubscription(int id) {
  return RunWithId("DELETE FROM podcast_subscriptions WHERE id = ?;", id);
}

// Sets last_updated to now. Returns true even when no row has that id.
bool TouchPodcastSubscription(int id) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(),
                      "UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?;");
  statement.BindInt64(NowUnixSeconds()).BindInt(id);
  return statement.StepDone();
}

// Here sqlite3_changes must also be 1, so an unknown id gives false. A URL held by another row
// breaks the UNIQUE constraint and the step fails. Setting a row's own current URL succeeds,
// because the changes count is 1.
bool UpdatePodcastFeedUrl(int id, std::string_view feedUrl) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(), "UPDATE podcast_subscriptions SET feed_url = ? WHERE id = ?;");
  statement.BindText(feedUrl).BindInt(id);
  return statement.StepDone() && sqlite3_changes(DatabaseConnection()) == 1;
}

std::vector<PodcastSubscriptionRow> ListPodcastSubscriptions() {
  std::vector<PodcastSubscriptionRow> rows;
  if (DatabaseConnection() == nullptr) return rows;
  Statement statement(DatabaseConnection(),
                      "SELECT id, name, feed_url, image_url, last_updated, sort_order FROM "
                      "podcast_subscriptions ORDER BY sort_order ASC, name COLLATE NOCASE ASC;");
  while (statement.StepRow()) {
    PodcastSubscriptionRow& row = rows.emplace_back();
    row.id = statement.ColumnInt(0);
    row.name = statement.ColumnText(1);
    row.feed_url = statement.ColumnText(2);
    row.image_url = statement.ColumnText(3);
    row.last_updated = statement.ColumnInt64(4);
    row.sort_order = statement.ColumnInt(5);
  }
  return rows;
}

bool SavePodcastOrder(const std::vector<PodcastSubscriptionRow>& rows) {
  return SaveListOrder(DatabaseConnection(),
                       "UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;",
                       IdsOf(rows));
}

bool ResetPodcastOrder() {
  return RunWithoutParameters("UPDATE podcast_subscriptions SET sort_order = 0;");
}

}  // namespace harkwell
