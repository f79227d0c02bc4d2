// Prepared statements over the SQLite C API: prepare, bind positionally, step,
// read columns, finalise. Failures are logged with SQLite's own message.
#include "db/statement.h"

#include <sqlite3.h>

#include "support/log.h"
#include "support/utf8.h"

namespace harkwell {

// A null connection leaves no prepared statement. A failed prepare is logged and any partial
// statement is finalised and cleared.
Statement::Statement(sqlite3* connection, const char* sql) : connection_(connection) {
  if (connection_ == nullptr) return;
  if (sqlite3_prepare_v2(connection_, sql, -1, &statement_, nullptr) != SQLITE_OK) {
    LogFailure("prepare");
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

// sqlite3_finalize accepts a null pointer as a no-op, so a statement that never prepared can be
// destroyed too.
Statement::~Statement() { sqlite3_finalize(statement_); }

// The parameter index moves on even after a failure, so later binds keep their positions. The
// failure flag makes Step refuse to run.
void Statement::NoteBind(int result) {
  if (result != SQLITE_OK) bindFailed_ = true;
  ++nextParameter_;
}

Statement& Statement::BindText(std::string_view text) {
  if (!ok()) return *this;
  // An empty view may carry a null pointer, which SQLite would store as NULL.
  const char* bytes = text.data() != nullptr ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end after this call. The
  // explicit size means no terminator is needed.
  NoteBind(sqlite3_bind_text64(statement_, nextParameter_, bytes, text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8));
  return *this;
}

Statement& Statement::BindInt(int value) {
  if (ok()) NoteBind(sqlite3_bind_int(statement_, nextParameter_, value));
  return *this;
}

Statement& Statement::BindInt64(std::int64_t value) {
  if (ok()) NoteBind(sqlite3_bind_int64(statement_, nextParameter_, value));
  return *this;
}

Statement& Statement::BindDouble(double value) {
  if (ok()) NoteBind(sqlite3_bind_double(statement_, nextParameter_, value));
  return *this;
}

// After any failed bind it returns SQLITE_MISUSE without running. Results other than a row or done
// are logged.
int Statement::Step() {
  if (!ok() || bindFailed_) return SQLITE_MISUSE;
  const int result = sqlite3_step(statement_);
  if (result != SQLITE_ROW && result != SQLITE_DONE) LogFailure("step");
  return result;
}

bool Statement::StepRow() { return Step() == SQLITE_ROW; }

bool Statement::StepDone() { return Step() == SQLITE_DONE; }

// Needed before a stepped statement can be bound and run again. It restarts parameter numbering at
// 1 and clears the bind failure.
void Statement::Reset() {
  if (!ok()) return;
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  nextParameter_ = 1;
  bindFailed_ = false;
}

// The size is read after sqlite3_column_text, so it measures the text form of the value. A NULL
// column gives an empty string.
std::string Statement::ColumnBytes(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (text == nullptr) return {};
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  return std::string(text, size);
}

std::string Statement::ColumnText(int column) const { return RepairUtf8(ColumnBytes(column)); }

int Statement::ColumnInt(int column) const { return sqlite3_column_int(statement_, column); }

std::int64_t Statement::ColumnInt64(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::ColumnDouble(int column) const {
  return sqlite3_column_double(statement_, column);
}

// The SQL in the log is cut to its first 80 characters.
void Statement::LogFailure(const char* what) const {
  const char* sql = statement_ != nullptr ? sqlite3_sql(statement_) : "";
  LogFormat("db", "%s failed: %s [%.80s]", what, sqlite3_errmsg(connection_), sql);
}

// Only the first statement in `sql` is prepared. True only when it finishes without a row, so a
// SELECT that returns a row gives false.
bool ExecuteStatement(sqlite3* connection, const char* sql) {
  Statement statement(connection, sql);
  return statement.StepDone();
}

}  // namespace harkwell
