// One prepared SQLite statement, finalised when it goes out of scope, with
// positional binding in call order. Text goes in and out as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace harkwell {

class Statement {
 public:
  // A statement that failed to prepare (or a null connection) is not ok(),
  // and every step on it fails.
  Statement(sqlite3* connection, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement_ != nullptr; }

  Statement& BindText(std::string_view text);
  Statement& BindInt(int value);
  Statement& BindInt64(std::int64_t value);
  Statement& BindDouble(double value);

  // True when a result row is ready; false when done or failed.
  bool StepRow();
  // True when the statement ran to completion.
  bool StepDone();
  // Back to the start with no bindings, for running it again.
  void Reset();

  std::string ColumnText(int column) const;   // NULL reads as empty
  std::string ColumnBytes(int column) const;  // as stored, no UTF-8 repair
  int ColumnInt(int column) const;
  std::int64_t ColumnInt64(int column) const;
  double ColumnDouble(int column) const;

 private:
  int Step();
  void NoteBind(int result);
  void LogFailure(const char* what) const;

  sqlite3* connection_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  int nextParameter_ = 1;
  bool bindFailed_ = false;
};

// Runs one statement without parameters; true when it completed.
bool ExecuteStatement(sqlite3* connection, const char* sql);

}  // namespace harkwell
