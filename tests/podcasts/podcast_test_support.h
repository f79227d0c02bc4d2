// What the podcast tests share: the real HTTP client behind the WebFetch
// seam against a loopback server, a recording player, a speech recorder,
// a fresh database, and pumping the UI thread's queue until something happens.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/player_control.h"
#include "db/library_database.h"
#include "settings/temp_folder.h"
#include "support_fakes/fake_ui_port.h"
#include "support_fakes/idle_player_control.h"

namespace harkwell::testing {

class RecordingPlayer : public testing::IdlePlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string> locations, int start) override {
    queues.push_back(std::move(locations));
    starts.push_back(start);
  }
  void SetChaptersFor(std::string location, std::vector<ChapterMark> marks) override {
    chapterLocation = std::move(location);
    chapters = std::move(marks);
  }

  std::vector<std::vector<std::string>> queues;
  std::vector<int> starts;
  std::string chapterLocation;
  std::vector<ChapterMark> chapters;
};

// Announcements, as Speak would queue them; safe from any thread.
class SpeechRecorder {
 public:
  std::function<void(std::string_view, bool)> Function() {
    return [this](std::string_view text, bool interrupt) {
      std::lock_guard lock(mutex_);
      said_.push_back(std::string(interrupt ? "!" : "-") + std::string(text));
    };
  }
  std::vector<std::string> Said() {
    std::lock_guard lock(mutex_);
    return said_;
  }
  bool Heard(const std::string& line) {
    const auto said = Said();
    return std::find(said.begin(), said.end(), line) != said.end();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    said_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> said_;
};

// Runs the UI thread's queue until `done` holds or 10 seconds pass.
inline bool PumpUntil(FakeUiPort& port, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    port.RunQueuedTasks();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  port.RunQueuedTasks();
  return done();
}

// A database of its own in a temporary folder for each test.
class DatabaseFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenDatabase(folder_.Path())); }
  void TearDown() override { CloseDatabase(); }
  TempFolder folder_;
};

}  // namespace harkwell::testing
