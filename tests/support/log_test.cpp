// Tests of the diagnostic log: line format, start/stop, rotation at 1 MiB, the
// LogFormat cut, concurrent writers and folders that cannot be written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/log.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

// Binary chunks keep "\r" and UTF-8 bytes as they are. The gcount test keeps the last partial
// chunk, on which read fails even though it stored bytes. A missing file gives "".
std::string ReadFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string content;
  char chunk[4096];
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
    content.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  return content;
}

// The lines of a log, each still ending in "\r" (split on "\n").
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream stream(ReadFile(file));
  // Because getline splits only on "\n", each line keeps its "\r" for kLinePattern.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Matches "[YYYY-MM-DD HH:MM:SS] [TAG] message\r", where group 1 is the tag and group 2 the
// message.
const std::regex kLinePattern(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] \[([A-Z0-9]+)\] (.*)\r)");

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per process keeps parallel runs apart, and clearing it first drops what an earlier
    // run left.
    folder_ = fs::temp_directory_path() / ("harkwell-log-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    log_ = folder_ / "harkwell.log";
  }
  void TearDown() override {
    // Stopping here keeps a failed assertion from leaving the log open for the next test.
    LogStop();
    fs::remove_all(folder_);
  }
  fs::path folder_;
  fs::path log_;
};

TEST_F(LogTest, WritesStampedLinesOnlyBetweenStartAndStop) {
  LogLine("EARLY", "before start");
  LogStart(log_);
  EXPECT_EQ(LogFilePath(), log_);
  LogLine("MPV", "loaded libmpv.so.2 \xC3\xA9");
  LogStop();
  LogLine("LATE", "after stop");
  EXPECT_TRUE(LogFilePath().empty());

  const std::vector<std::string> lines = Lines(log_);
  // "EARLY" and "LATE" fall outside start and stop, leaving INIT, MPV and EXIT.
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"INIT", "Harkwell logger started"},
      {"MPV", "loaded libmpv.so.2 \xC3\xA9"},
      {"EXIT", "Harkwell logger stopped"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, kLinePattern)) << lines[i];
    EXPECT_EQ(match[1], expected[i].first);
    EXPECT_EQ(match[2], expected[i].second);
  }
  EXPECT_NE(ReadFile(log_).substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
}

TEST_F(LogTest, RotatesOnlyAboveOneMebibyteMinusOne) {
  struct Case {
    std::size_t existingBytes;
    bool rotated;
  };
  // The boundary pair: an existing file of 1,048,576 bytes is rotated and one of 1,048,575 is
  // appended to.
  for (const Case& test : {Case{1'048'576, true}, Case{1'048'575, false}}) {
    SCOPED_TRACE(test.existingBytes);
    fs::path old = log_;
    old += ".old";
    std::ofstream(log_, std::ios::binary) << std::string(test.existingBytes, 'x');
    std::ofstream(old, std::ios::binary) << "stale previous log";

    LogStart(log_);  // its INIT line is the next line
    const std::vector<std::string> lines = Lines(log_);
    if (test.rotated) {
      EXPECT_EQ(fs::file_size(old), test.existingBytes);  // the stale .old is replaced
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(std::regex_match(lines[0], kLinePattern));
    } else {
      EXPECT_EQ(ReadFile(old), "stale previous log");
      // Without rotation the INIT line is appended to the existing bytes, so the size grows past
      // them.
      EXPECT_GT(fs::file_size(log_), test.existingBytes);
    }
    LogStop();
    fs::remove(log_);
    fs::remove(old);
  }
}

TEST_F(LogTest, LogFormatCutsAt2047BytesWithoutSplittingACharacter) {
  LogStart(log_);
  const std::string ascii(3000, 'a');
  LogFormat("CUT", "%s", ascii.c_str());
  // 2,046 ASCII bytes and then a two-byte character straddling the limit.
  const std::string straddling = std::string(2046, 'b') + "\xC3\xA9" + "tail";
  LogFormat("UTF8", "%s", straddling.c_str());
  LogFormat("FMT", "%d of %s", 3, "4");
  LogStop();

  const std::vector<std::string> lines = Lines(log_);
  // INIT, CUT, UTF8, FMT and EXIT make five lines.
  ASSERT_EQ(lines.size(), 5u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[1], match, kLinePattern));
  EXPECT_EQ(match[2].str(), std::string(2047, 'a'));
  ASSERT_TRUE(std::regex_match(lines[2], match, kLinePattern));
  // Keeping 2,047 bytes would cut "\xC3\xA9" in half, so the whole character goes and 2,046 bytes
  // remain.
  EXPECT_EQ(match[2].str(), std::string(2046, 'b'));
  ASSERT_TRUE(std::regex_match(lines[3], match, kLinePattern));
  EXPECT_EQ(match[2].str(), "3 of 4");
}

TEST_F(LogTest, ConcurrentWritersAcrossARotationLeaveOnlyWholeLines) {
  LogStart(log_);
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 200;
  // 4 × 200 lines of about 1,510 bytes each come to about 1.2 MB, past the 1 MiB mark.
  const std::string padding(1500, 'p');  // enough to rotate once on the way
  std::vector<std::thread> writers;
  for (int thread = 0; thread < kThreads; ++thread) {
    writers.emplace_back([&, thread] {
      for (int line = 0; line < kLinesEach; ++line) {
        LogFormat("T", "%d:%d:%s", thread, line, padding.c_str());
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  LogStop();

  fs::path old = log_;
  old += ".old";
  ASSERT_TRUE(fs::exists(old));
  // The old file comes first, then the current one, so each thread's numbers must run 0 to 199 in
  // order across both files.
  std::vector<std::string> all = Lines(old);
  const std::vector<std::string> current = Lines(log_);
  all.insert(all.end(), current.begin(), current.end());
  std::vector<int> nextLine(kThreads, 0);
  int written = 0;
  for (const std::string& line : all) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kLinePattern)) << line.substr(0, 80);
    // INIT and EXIT lines carry other tags and are skipped.
    if (match[1] != "T") continue;
    const std::string message = match[2];
    // stoi stops at the first ':', which yields the thread, and the number follows that colon.
    const int thread = std::stoi(message);
    const int number = std::stoi(message.substr(message.find(':') + 1));
    EXPECT_EQ(number, nextLine[static_cast<std::size_t>(thread)]++);  // none lost or reordered
    EXPECT_EQ(message.substr(message.rfind(':') + 1), padding);
    ++written;
  }
  // 800 lines prove that none were lost across the rotation.
  EXPECT_EQ(written, kThreads * kLinesEach);
}

TEST_F(LogTest, StandardLocationFollowsXdgStateHome) {
  ASSERT_EQ(::setenv("XDG_STATE_HOME", folder_.c_str(), 1), 0);
  LogStart();
  LogStop();
  // INIT and EXIT only, under XDG_STATE_HOME/Harkwell.
  EXPECT_EQ(Lines(folder_ / "Harkwell" / "harkwell.log").size(), 2u);

  ::unsetenv("XDG_STATE_HOME");
  // With XDG_STATE_HOME unset, the location falls back to HOME/.local/state/Harkwell.
  ASSERT_EQ(::setenv("HOME", folder_.c_str(), 1), 0);
  LogStart();
  EXPECT_EQ(LogFilePath(), folder_ / ".local" / "state" / "Harkwell" / "harkwell.log");
  LogStop();
  EXPECT_EQ(Lines(folder_ / ".local" / "state" / "Harkwell" / "harkwell.log").size(), 2u);
}

TEST_F(LogTest, UnwritableLocationsDropLinesQuietly) {
  const fs::path blocker = folder_ / "not-a-folder";
  std::ofstream(blocker) << "a file where the folder should be";
  ASSERT_EQ(::setenv("XDG_STATE_HOME", blocker.c_str(), 1), 0);
  // XDG_STATE_HOME names a file, so the Harkwell folder cannot be made under it.
  LogStart();  // the folder cannot be created
  LogLine("X", "dropped");
  LogStop();

  LogStart(blocker / "harkwell.log");
  LogLine("X", "dropped");
  LogFormat("X", "%s", "dropped");
  LogStop();
  // The file named as a folder is unchanged, so nothing was written and no error escaped.
  EXPECT_EQ(ReadFile(blocker), "a file where the folder should be");
}

}  // namespace
}  // namespace harkwell
