// Opening and closing the single connection. A file that exists but does not
// start with SQLite's header is someone else's: it is logged and left alone
// rather than opened read-write, where SQLite might write into it.
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "db/connection.h"
#include "db/library_database.h"
#include "db/schema.h"
#include "db/statement.h"
#include "support/log.h"

namespace harkwell {
namespace {

sqlite3* connection = nullptr;

constexpr char kSqliteHeader[] = "SQLite format 3";  // 16 bytes with its terminator

// True for a missing or empty file (SQLite creates the database there) and for
// a file that starts with SQLite's header.
bool MayOpenAsDatabase(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (status.type() != std::filesystem::file_type::regular) {
    LogFormat("db", "Database not opened: %s is not a regular file", file.c_str());
    return false;
  }
  if (std::filesystem::file_size(file, error) == 0 && !error) return true;
  std::array<char, sizeof kSqliteHeader> header{};
  std::ifstream stream(file, std::ios::binary);
  stream.read(header.data(), static_cast<std::streamsize>(header.size()));
  if (stream.gcount() == static_cast<std::streamsize>(header.size()) &&
      std::memcmp(header.data(), kSqliteHeader, header.size()) == 0) {
    return true;
  }
  LogFormat("db", "Database not opened: %s is not a SQLite database; it is left untouched",
            file.c_str());
  return false;
}

}  // namespace

sqlite3* DatabaseConnection() { return connection; }

std::int64_t NowUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::filesystem::path DatabaseFilePath(const std::filesystem::path& dataFolder) {
  return dataFolder / "Harkwell.db";
}

bool OpenDatabase(const std::filesystem::path& dataFolder, int busyTimeoutMs) {
  if (connection != nullptr) return true;
  std::error_code error;
  std::filesystem::create_directories(dataFolder, error);  // a failure shows at the open
  const std::filesystem::path file = DatabaseFilePath(dataFolder);
  if (!MayOpenAsDatabase(file)) return false;

  sqlite3* opened = nullptr;
  const int result =
      sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (result != SQLITE_OK) {
    LogFormat("db", "Database not opened: %s: %s", file.c_str(),
              opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(result));
    sqlite3_close(opened);
    return false;
  }
  sqlite3_busy_timeout(opened, busyTimeoutMs);
  ExecuteStatement(opened, "PRAGMA journal_mode=WAL;");  // a row or an error: both ignored
  if (!ApplySchema(opened)) {
    LogFormat("db", "Database not usable: %s: %s", file.c_str(), sqlite3_errmsg(opened));
    sqlite3_close(opened);
    return false;
  }
  connection = opened;
  return true;
}

void CloseDatabase() {
  if (connection == nullptr) return;
  // Every statement is finalised by its operation, so close cannot be refused.
  sqlite3_close(connection);
  connection = nullptr;
}

bool IsDatabaseOpen() { return connection != nullptr; }

}  // namespace harkwell
