// Scheduled events: the scheduler's timed playback and recording jobs.
#include <sqlite3.h>

#include "db/connection.h"
#include "db/library_database.h"
#include "db/row_text.h"
#include "db/statement.h"

namespace harkwell {
namespace {

// Column indices 0..12 must match ReadEvent. The trailing space lets a WHERE or ORDER BY literal
// be appended directly.
#define HARKWELL_EVENT_COLUMNS                                                            \
  "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, " \
  "repeat_type, enabled, last_run, duration, stop_action, clock_minute FROM scheduled_events "

// Binds only the first eight parameters, name through enabled. Callers then bind duration,
// stop_action, clock_minute (and id), so their SQL must list those columns in this same order.
void BindFields(Statement& statement, const ScheduledEventFields& event) {
  statement.BindText(event.name)
      .BindInt(event.action)
      .BindInt(event.source_type)
      .BindText(event.source_path)
      .BindInt(event.radio_station_id)
      .BindInt64(event.scheduled_time)
      .BindInt(event.repeat_type)
      .BindInt(event.enabled ? 1 : 0);
}

// Expects a row from a select built on HARKWELL_EVENT_COLUMNS. list_text is left empty.
ScheduledEventRow ReadEvent(const Statement& statement) {
  ScheduledEventRow row;
  row.id = statement.ColumnInt(0);
  row.name = statement.ColumnText(1);
  row.action = statement.ColumnInt(2);
  row.source_type = statement.ColumnInt(3);
  row.source_path = statement.ColumnText(4);
  row.radio_station_id = statement.ColumnInt(5);
  row.scheduled_time = statement.ColumnInt64(6);
  row.repeat_type = statement.ColumnInt(7);
  row.enabled = statement.ColumnInt(8) != 0;
  row.last_run = statement.ColumnInt64(9);
  row.duration = statement.ColumnInt(10);
  row.stop_action = statement.ColumnInt(11);
  row.clock_minute = statement.ColumnInt(12);
  return row;
}

// The SQL must take the time as its first parameter and the id as its second.
bool UpdateTimeColumn(const char* sql, int id, std::int64_t time) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(), sql);
  statement.BindInt64(time).BindInt(id);
  return statement.StepDone();
}

}  // namespace

// last_run is written as 0. So an event with scheduled_time 1000 has 0 < 1000 and becomes due once
// now reaches 1000.
int AddScheduledEvent(const ScheduledEventFields& event) {
  sqlite3* connection = DatabaseConnection();
  if (connection == nullptr) return -1;
  Statement statement(connection,
                      "INSERT INTO scheduled_events (name, action, source_type, source_path, "
                      "radio_station_id, scheduled_time, repeat_type, enabled, last_run, duration, "
                      "stop_action, clock_minute) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?);");
  BindFields(statement, event);
  statement.BindInt(event.duration).BindInt(event.stop_action).BindInt(event.clock_minute);
  if (!statement.StepDone()) return -1;
  return static_cast<int>(sqlite3_last_insert_rowid(connection));
}

// last_run is not touched. If an event ran at time T and is moved to a later time T2, then
// last_run < T2 and it becomes due again at T2. Moved to T or earlier, it is not due.
bool UpdateScheduledEvent(int id, const ScheduledEventFields& event) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(),
                      "UPDATE scheduled_events SET name = ?, action = ?, source_type = ?, "
                      "source_path = ?, radio_station_id = ?, scheduled_time = ?, repeat_type = ?, "
                      "enabled = ?, duration = ?, stop_action = ?, clock_minute = ? WHERE id = ?;");
  BindFields(statement, event);
  statement.BindInt(event.duration).BindInt(event.stop_action).BindInt(event.clock_minute).BindInt(id);
  return statement.StepDone();
}

// Returns true even when no row has that id.
bool DeleteScheduledEvent(int id) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(), "DELETE FROM scheduled_events WHERE id = ?;");
  statement.BindInt(id);
  return statement.StepDone();
}

// Stored as 0 or 1, because the due query tests enabled = 1.
bool SetScheduledEventEnabled(int id, bool enabled) {
  if (DatabaseConnection() == nullptr) return false;
  Statement statement(DatabaseConnection(),
                      "UPDATE scheduled_events SET enabled = ? WHERE id = ?;");
  statement.BindInt(enabled ? 1 : 0).BindInt(id);
  return statement.StepDone();
}

// Setting last_run to at least scheduled_time removes the event from the due list until
// scheduled_time moves beyond it.
bool SetScheduledEventLastRun(int id, std::int64_t time) {
  return UpdateTimeColumn("UPDATE scheduled_events SET last_run = ? WHERE id = ?;", id, time);
}

// A time above last_run makes the event due again once that time comes.
bool SetScheduledEventTime(int id, std::int64_t time) {
  return UpdateTimeColumn("UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?;", id, time);
}

// Rows come in scheduled_time order, each with its list line built as it is read.
std::vector<ScheduledEventRow> ListScheduledEvents() {
  std::vector<ScheduledEventRow> rows;
  if (DatabaseConnection() == nullptr) return rows;
  Statement statement(DatabaseConnection(), HARKWELL_EVENT_COLUMNS "ORDER BY scheduled_time ASC;");
  while (statement.StepRow()) {
    ScheduledEventRow& row = rows.emplace_back(ReadEvent(statement));
    row.list_text = ScheduledEventListText(row);
  }
  return rows;
}

std::vector<ScheduledEventRow> ListDueScheduledEvents() { return ListDueScheduledEvents(NowUnixSeconds()); }

// An event is due when it is enabled, its time has come, and it has not run for that time. The
// WHERE tests the same columns as the scheduled_events_due index.
std::vector<ScheduledEventRow> ListDueScheduledEvents(std::int64_t now) {
  std::vector<ScheduledEventRow> rows;
  if (DatabaseConnection() == nullptr) return rows;
  Statement statement(DatabaseConnection(), HARKWELL_EVENT_COLUMNS
                      "WHERE enabled = 1 AND scheduled_time <= ? AND last_run < scheduled_time "
                      "ORDER BY scheduled_time ASC;");
  statement.BindInt64(now);
  while (statement.StepRow()) rows.push_back(ReadEvent(statement));
  return rows;
}

#undef HARKWELL_EVENT_COLUMNS

}  // namespace harkwell
