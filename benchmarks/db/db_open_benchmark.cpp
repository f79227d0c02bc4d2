// Measures OpenDatabase (open, WAL, creations, migrations) on a database
// holding 10,000 bookmarks, for a file already up to date and for an old-schema
// file that the migrations change; the close (WAL checkpoint) apart.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "db/library_database.h"

namespace {

constexpr int kBookmarks = 10'000;
constexpr int kRuns = 30;
// Printed beside the two open timings only; no timing affects the exit status.
constexpr double kBudgetMs = 20.0;

// An old-schema file: no sort_order, duration, stop_action or song_history.
bool MakeOldDatabase(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  // sqlite3_open creates the file at this path, which starts out missing.
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // One script run in order by sqlite3_exec. The recursive CTE counts i from 1 to kBookmarks, one
  // row each: i = 102 gives Book 5, Chapter 102, position 153. The closing TRUNCATE checkpoint
  // moves the WAL into the main file, so copying the .db alone carries every row.
  std::string sql =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE file_positions (path TEXT PRIMARY KEY, position REAL, last_updated INTEGER);"
      "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL,"
      " position REAL NOT NULL, created INTEGER NOT NULL);"
      "CREATE TABLE radio_favorites (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
      " url TEXT NOT NULL, created INTEGER NOT NULL);"
      "CREATE TABLE podcast_subscriptions (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
      "NULL,"
      " feed_url TEXT NOT NULL UNIQUE, image_url TEXT, last_updated INTEGER NOT NULL);"
      "CREATE TABLE scheduled_events (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
      " action INTEGER NOT NULL, source_type INTEGER NOT NULL, source_path TEXT NOT NULL,"
      " radio_station_id INTEGER DEFAULT 0, scheduled_time INTEGER NOT NULL, repeat_type INTEGER"
      " DEFAULT 0, enabled INTEGER DEFAULT 1, last_run INTEGER DEFAULT 0);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kBookmarks) +
      ")"
      " INSERT INTO bookmarks (path, position, created)"
      " SELECT '/home/user/Audiobooks/Book ' || (i % 97) || '/Chapter ' || i || '.mp3',"
      " i * 1.5, 1700000000 + i FROM n;"
      "PRAGMA wal_checkpoint(TRUNCATE);";
  // sqlite3_exec stops at the first failing statement, and any failure returns false.
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Times the open into `openMs` and the close into `closeMs`.
void OpenAndClose(const std::filesystem::path& folder, std::vector<double>& openMs,
                  std::vector<double>& closeMs) {
  // Open and close are timed separately. A failed open is reported and still timed, and the close
  // still runs.
  auto start = std::chrono::steady_clock::now();
  if (!harkwell::OpenDatabase(folder)) std::fprintf(stderr, "open failed\n");
  openMs.push_back(MsSince(start));
  start = std::chrono::steady_clock::now();
  harkwell::CloseDatabase();
  closeMs.push_back(MsSince(start));
}

// Takes the list by value, so sorting leaves the caller's order alone. For an even count the
// median is the upper middle: 30 runs use index 15. The list must not be empty.
void Report(const char* what, std::vector<double> ms, bool budgeted) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s median %6.2f ms  worst %6.2f ms", what, ms[ms.size() / 2], ms.back());
  if (budgeted) std::printf("  (budget %.0f ms)", kBudgetMs);
  std::printf("\n");
}

}  // namespace

int main() {
  char pattern[] = "/tmp/harkwell-db-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path root = pattern;
  const auto templateFile = root / "template.db";
  if (!MakeOldDatabase(templateFile)) {
    std::fprintf(stderr, "could not build the test database\n");
    return 1;
  }

  std::vector<double> migrating, upToDate, closing;
  for (int run = 0; run < kRuns; ++run) {
    const auto folder = root / ("run" + std::to_string(run));
    std::filesystem::create_directories(folder);
    // A fresh copy for each run, so every migrating open meets the old schema; each run's folder
    // is new, so the copy never finds its target already there.
    std::filesystem::copy_file(templateFile, harkwell::DatabaseFilePath(folder));
    // Both opens append to `closing`, so it ends with 2 × kRuns samples.
    OpenAndClose(folder, migrating, closing);  // first start: the columns are added
    OpenAndClose(folder, upToDate, closing);   // every later start
  }
  std::printf("%d bookmarks, %d runs each\n", kBookmarks, kRuns);
  Report("open, migrating an old schema:", migrating, true);
  Report("open, schema already up to date:", upToDate, true);
  Report("close (WAL checkpoint), for reference:", closing, false);
  // Removes the template and every run folder.
  std::filesystem::remove_all(root);
  return 0;
}
