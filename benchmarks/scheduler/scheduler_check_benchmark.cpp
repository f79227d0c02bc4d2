// The scheduler's minute check (the due query and what surrounds it) on a
// real database file holding 10,000 events of which none is due: a third in
// the future, a third disabled, a third already run for their time. The
// reference, measured in the same run, is the cheapest statement on the same
// connection (one row read by its key); the budget is 2 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/player_control.h"
#include "base/ui_port.h"
#include "db/library_database.h"
#include "scheduler/scheduler.h"
#include "scheduler/scheduler_clock.h"

namespace harkwell {
namespace {

constexpr int kEvents = 10'000;
constexpr std::int64_t kNow = 1'741'935'600;  // 2025-03-14 07:00 UTC

class FixedClock final : public SchedulerClock {
 public:
  std::int64_t WallMs() override { return kNow * 1000; }
  std::int64_t ElapsedMs() override { return 0; }
};

// Neither is ever reached: nothing is due.
class NoPlayer final : public PlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string>, int) override { std::abort(); }
  void PlayEntry(int, bool) override { std::abort(); }
  void SeekTo(double) override {}
  double PositionSeconds() override { return 0; }
  PlaybackStatus Status() override { return PlaybackStatus::kStopped; }
  NowPlayingInfo NowPlaying() override { return {}; }
  void Stop() override {}
  void SetMuted(bool) override {}
  bool Muted() override { return false; }
  void StartRecording() override {}
  void StopRecording() override {}
  bool IsRecording() override { return false; }
};

class NoDesktop final : public UiPort {
 public:
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  bool AskYesNo(std::string_view, std::string_view) override { return false; }
  void PostMessage(int, std::intptr_t, std::intptr_t) override {}
  void PostCommand(int, std::intptr_t) override {}
  void CallOnUiThread(std::function<void()>) override {}
  void StartTimer(int, int, bool) override {}
  void StopTimer(int) override {}
  std::uint32_t TickCountMs() override { return 0; }
  bool OpenWithDesktop(const std::filesystem::path&) override { return false; }
  void BringMainWindowToFront() override {}
  int ShowPopupMenu(const std::vector<PopupMenuEntry>&) override { return 0; }
  std::optional<std::string> AskText(const TextPrompt&) override { return std::nullopt; }
  std::vector<std::string> AskOpenFiles(const PickerRequest&) override { return {}; }
  std::optional<std::string> AskFolder(const PickerRequest&) override { return std::nullopt; }
  void ShowDialog(int) override {}
  std::optional<std::string> ClipboardUriList() override { return std::nullopt; }
  std::optional<std::string> ClipboardText() override { return std::nullopt; }
  void SetClipboardText(std::string_view) override {}
  void SetStatusTexts(const std::array<std::string, 3>&) override {}
  void SetWindowTitle(std::string_view) override {}
  void SetMenuCheck(int, bool) override {}
  void CloseMainWindow() override {}
};

std::filesystem::path g_folder;

// Written in one transaction on a connection of its own, then opened as the
// program opens it (schema and migrations up to date).
bool FillDatabase() {
  char pattern[] = "/tmp/harkwell-scheduler-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr || !OpenDatabase(pattern)) return false;
  g_folder = pattern;
  CloseDatabase();
  sqlite3* db = nullptr;
  if (sqlite3_open(DatabaseFilePath(g_folder).c_str(), &db) != SQLITE_OK) return false;
  const std::string now = std::to_string(kNow);
  const std::string sql =
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kEvents - 1) +
      ")"
      " INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time, repeat_type,"
      " enabled, last_run, duration, stop_action, clock_minute)"
      " SELECT 'Event ' || i, i % 3, 0, '/home/user/Music/Programme ' || i || '.mp3',"
      " CASE i % 3 WHEN 0 THEN " + now + " + 60 + i * 60 ELSE " + now + " - 86400 + i END,"
      " i % 6, i % 3 != 1,"
      " CASE i % 3 WHEN 2 THEN " + now + " - 86400 + i ELSE 0 END,"
      " i % 90, 0, -1 FROM n;"
      "COMMIT;";
  const bool written = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return written && OpenDatabase(g_folder) && ListScheduledEvents().size() == kEvents &&
         ListDueScheduledEvents(kNow).empty();
}

void MinuteCheck(benchmark::State& state) {
  FixedClock clock;
  NoPlayer player;
  NoDesktop desktop;
  Scheduler scheduler(desktop, player, clock, SchedulerOptions{std::nullopt, [](std::string_view, bool) {}});
  for (auto _ : state) scheduler.CheckScheduledEvents();
}

void OneRowByKey(benchmark::State& state) {
  // The smallest read on the same connection: prepare, bind, step one row.
  for (auto _ : state) benchmark::DoNotOptimize(LoadPosition("/home/user/Music/Programme 1.mp3"));
}

BENCHMARK(MinuteCheck)->Name("minute check, 10000 events, none due (budget 2 ms)")->Unit(benchmark::kMillisecond);
BENCHMARK(OneRowByKey)->Name("reference: one resume position read by its key")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harkwell

int main(int argc, char** argv) {
  if (!harkwell::FillDatabase()) {
    std::fprintf(stderr, "could not build the test database\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  harkwell::CloseDatabase();
  std::filesystem::remove_all(harkwell::g_folder);
  return 0;
}
