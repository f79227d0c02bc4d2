// The Podcasts dialog opening on 1,000 subscriptions: the rows read from a
// real database file and turned into the list's lines, as the dialog's
// controller does it, beside a bare sqlite3 SELECT of the same rows. Budget:
// the dialog open under 100 ms (the list control's fill is measured by the
// desktop harness, see docs/performance.md).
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

namespace fs = std::filesystem;

// The subscriptions are written through the program's own database API before any timing starts.
constexpr int kSubscriptions = 1000;
// With 31 runs the median is the sixteenth smallest.
constexpr int kRuns = 31;

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts a copy and takes the element at size / 2, which is the exact middle for an odd count such
// as kRuns.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Opens its own read-only connection to the same file and times only the prepare, step loop and
// finalize; opening and closing are outside the timing. The name column's bytes are summed so the
// loop reads each row.
double BareSelectMs(const fs::path& file) {
  sqlite3* connection = nullptr;
  sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(connection, "SELECT id, name, feed_url FROM podcast_subscriptions ORDER BY sort_order, name;", -1,
                     &statement, nullptr);
  std::size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 1));
  sqlite3_finalize(statement);
  const double ms = MsSince(start);
  sqlite3_close(connection);
  // Returns -1 when no name bytes were read, so an empty result stands out in the printed median.
  return bytes > 0 ? ms : -1;
}

}  // namespace

int main() {
#ifndef NDEBUG
  std::printf("note: a debug build (no NDEBUG): configure with -DCMAKE_BUILD_TYPE=Release for the budgets\n");
#endif
  // The folder name carries the process id, so concurrent runs use separate database files.
  const fs::path folder = fs::temp_directory_path() / ("harkwell-subscriptions-" + std::to_string(getpid()));
  fs::create_directories(folder);
  if (!harkwell::OpenDatabase(folder)) {
    std::printf("cannot open a database in %s\n", folder.c_str());
    return 1;
  }
  for (int i = 0; i < kSubscriptions; ++i) {
    const std::string number = std::to_string(i);
    harkwell::AddPodcastSubscription("Show number " + number + " \xE2\x80\x93 talk & music",
                                     "https://feeds.example.com/shows/" + number + "/feed.xml", "");
  }
  std::vector<double> opens;
  std::vector<double> bare;
  std::size_t lines = 0;
  // Each run times the program's path first and then the bare SELECT, so both see the same machine
  // load.
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<harkwell::PodcastSubscriptionRow> rows = harkwell::ListPodcastSubscriptions();
    std::vector<std::string> names;
    names.reserve(rows.size());
    // Only the names are copied, as the list's lines would be.
    for (const auto& row : rows) names.push_back(row.name);
    opens.push_back(MsSince(start));
    lines = names.size();
    bare.push_back(BareSelectMs(harkwell::DatabaseFilePath(folder)));
  }
  // The database is closed before its folder is removed.
  harkwell::CloseDatabase();
  fs::remove_all(folder);
  std::printf("%zu subscriptions read into list lines: median %.2f ms (budget 100 ms for the whole dialog open); "
              "bare sqlite3 SELECT of the same rows %.2f ms\n",
              lines, Median(opens), Median(bare));
  return 0;
}
