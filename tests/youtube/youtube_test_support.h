// What the YouTube tests share: a temporary folder, the fake yt-dlp set up in
// one with its scenario and its record of calls, an environment of the
// test's own folders, a player that records what it is asked, and pumping
// the fake port's UI-thread queue until a worker's answer has arrived.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/player_control.h"
#include "settings/environment.h"
#include "support_fakes/fake_ui_port.h"
#include "youtube/ytdlp_command.h"
#include "support_fakes/idle_player_control.h"

namespace harkwell::testing {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("harkwell-youtube-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The fake yt-dlp (tests/youtube/fake_ytdlp.py) in a folder of its own.
class FakeYtdlp {
 public:
  explicit FakeYtdlp(const std::filesystem::path& folder) : folder_(folder / "bin") {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_symlink(HARKWELL_FAKE_YTDLP, folder_ / "yt-dlp");
    std::filesystem::create_directories(folder / "work");
    program_ = {folder_ / "yt-dlp", folder / "work"};
  }
  void SetScenario(const nlohmann::json& scenario) const {
    WriteFile(folder_ / "scenario.json", scenario.dump());
  }
  const YtdlpProgram& Program() const { return program_; }
  // The argument vectors of every run so far, in order.
  std::vector<std::vector<std::string>> Calls() const {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(folder_ / "calls.log");
    for (std::string line; std::getline(in, line);) {
      calls.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
    }
    return calls;
  }
  std::filesystem::path Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  YtdlpProgram program_;
};

inline EnvironmentLookup TestEnvironment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// Runs the port's queued UI-thread tasks until `done` holds; false after 20 s.
inline bool PumpUntil(FakeUiPort& port, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    port.RunQueuedTasks();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A player that records what it was asked to play and answers as told.
class RecordingPlayer : public testing::IdlePlayerControl {
 public:
  void ReplaceQueue(std::vector<std::string> locations, int) override { played.push_back(locations.front()); }
  void PlayAndReport(std::string location, std::function<void(bool)> finished) override {
    played.push_back(location);
    finished(opens);
  }
  void SeekTo(double seconds) override { seeks.push_back(seconds); }
  bool HasChapters() override { return chapters; }

  std::vector<std::string> played;
  std::vector<double> seeks;
  bool opens = true;
  bool chapters = false;
};

// What the tests' speak functions heard, in order.
struct SpokenTexts {
  std::vector<std::string> texts;
  std::function<void(std::string_view, bool)> Function() {
    return [this](std::string_view text, bool) { texts.emplace_back(text); };
  }
  bool Heard(std::string_view text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

}  // namespace harkwell::testing
