// Hand-over batching against a hand-driven clock and timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/command_ids.h"
#include "app/handover.h"
#include "support_fakes/fake_ui_port.h"
#include "support_fakes/fifo_file.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;

class HandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("harkwell-handover-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    hooks_.playEntry = [this](int index, bool autoplay) { played_.push_back({index, autoplay}); };
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string MakeFile(const std::string& name) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "x";
    return path.string();
  }

  testing::FakeUiPort port_;
  PlayQueue queue_;
  QueueHooks hooks_;
  HandoverOptions options_;
  HandoverReceiver receiver_{port_, queue_, hooks_, [this] { return options_; }};
  std::vector<std::pair<int, bool>> played_;
  fs::path folder_;
};

TEST_F(HandoverTest, BurstIsCommittedOnceInArrivalOrder) {
  receiver_.MarkCreated(0);
  port_.nowMs = 5000;
  queue_.entries = {"old"};
  std::vector<std::string> files;
  for (int index = 0; index < 10; ++index) {
    files.push_back(MakeFile("track" + std::to_string(index) + ".mp3"));
    receiver_.Receive(index == 0 ? 1 : 2, files.back());
    ASSERT_TRUE(port_.TimerRunning(timer::kHandover));
    EXPECT_EQ(port_.timers[timer::kHandover].periodMs, 300);
    EXPECT_TRUE(port_.timers[timer::kHandover].oneShot);
  }
  EXPECT_EQ(queue_.entries, std::vector<std::string>{"old"});
  EXPECT_TRUE(played_.empty());

  receiver_.Commit();
  EXPECT_EQ(queue_.entries, files);
  EXPECT_EQ(queue_.current, -1);
  EXPECT_EQ(played_, (std::vector<std::pair<int, bool>>{{0, true}}));
  EXPECT_FALSE(port_.TimerRunning(timer::kHandover));
  EXPECT_EQ(port_.broughtToFront, 1);

  receiver_.Commit();  // nothing pending: nothing happens
  EXPECT_EQ(played_.size(), 1u);
}

TEST_F(HandoverTest, FilesArrivingRightAfterStartJoinTheStartingQueue) {
  queue_.entries = {MakeFile("first.mp3")};
  port_.nowMs = 0xFFFFFF00u;  // the tick counter wraps within the window
  receiver_.MarkCreated(port_.nowMs);
  port_.nowMs += 299;
  const std::string second = MakeFile("second.mp3");
  receiver_.Receive(1, second);
  EXPECT_EQ(queue_.entries.size(), 2u);
  EXPECT_EQ(queue_.entries.back(), second);
  EXPECT_FALSE(port_.TimerRunning(timer::kHandover));
  EXPECT_TRUE(played_.empty());

  port_.nowMs += 1;  // 300 ms after creation the window is closed
  receiver_.Receive(1, second);
  EXPECT_EQ(queue_.entries.size(), 2u);
  EXPECT_TRUE(port_.TimerRunning(timer::kHandover));
}

TEST_F(HandoverTest, FilesArrivingRightAfterABatchJoinIt) {
  receiver_.MarkCreated(0);
  port_.nowMs = 5000;
  const std::string first = MakeFile("first.mp3");
  receiver_.Receive(1, first);
  // The first entry's opening takes a while (the decoding stack loading):
  // the window counts from the end of the commit.
  hooks_.playEntry = [this](int index, bool autoplay) {
    played_.push_back({index, autoplay});
    port_.nowMs += 900;
  };
  port_.nowMs += 300;
  receiver_.Commit();
  port_.nowMs += 299;
  const std::string late = MakeFile("late.mp3");
  receiver_.Receive(1, late);
  EXPECT_EQ(queue_.entries, (std::vector<std::string>{first, late}));
  EXPECT_FALSE(port_.TimerRunning(timer::kHandover));
  EXPECT_EQ(played_.size(), 1u);

  // Each file that joins keeps the window open for the next one: a burst the
  // machine spreads out file by file stays whole.
  port_.nowMs += 299;
  const std::string later = MakeFile("later.mp3");
  receiver_.Receive(1, later);
  EXPECT_EQ(queue_.entries, (std::vector<std::string>{first, late, later}));
  EXPECT_FALSE(port_.TimerRunning(timer::kHandover));

  port_.nowMs += 300;  // after a pause as long as the window: a new batch again
  receiver_.Receive(1, MakeFile("next.mp3"));
  EXPECT_EQ(queue_.entries.size(), 3u);
  EXPECT_TRUE(port_.TimerRunning(timer::kHandover));
}

TEST_F(HandoverTest, WithoutBatchDelayEachFileReplacesTheQueueAtOnce) {
  options_.disableBatchDelay = true;
  queue_.entries = {"playing"};
  receiver_.MarkCreated(0);  // even inside the start window
  receiver_.Receive(1, MakeFile("a.mp3"));
  EXPECT_EQ(port_.timers[timer::kHandover].periodMs, 0);
  receiver_.Commit();
  const std::string b = MakeFile("b.mp3");
  receiver_.Receive(1, b);
  receiver_.Commit();
  EXPECT_EQ(queue_.entries, std::vector<std::string>{b});
  EXPECT_EQ(played_.size(), 2u);
}

TEST_F(HandoverTest, BadRecordsAndVanishedPathsAreDropped) {
  receiver_.MarkCreated(0);
  port_.nowMs = 10000;
  const std::string file = MakeFile("a.mp3");
  receiver_.Receive(0, file);
  receiver_.Receive(3, file);
  receiver_.Receive(1, (folder_ / "missing.mp3").string());
  receiver_.Receive(1, "");
  EXPECT_TRUE(receiver_.PendingBatch().empty());
  EXPECT_FALSE(port_.TimerRunning(timer::kHandover));

  receiver_.Receive(2, folder_.string());  // a folder is queued as it is
  EXPECT_EQ(receiver_.PendingBatch(), std::vector<std::string>{folder_.string()});
}

TEST_F(HandoverTest, PlaylistsAreExpandedAndASingleFileCanOpenItsFolder) {
  receiver_.MarkCreated(0);
  port_.nowMs = 10000;
  hooks_.appendLocation = [](const std::string& path, std::vector<std::string>& entries) {
    if (fs::path(path).extension() != ".m3u") {
      entries.push_back(path);
      return;
    }
    entries.insert(entries.end(), {"one.mp3", "two.mp3"});
  };
  receiver_.Receive(1, MakeFile("list.m3u"));
  EXPECT_EQ(receiver_.PendingBatch(), (std::vector<std::string>{"one.mp3", "two.mp3"}));
  receiver_.Commit();

  options_.loadFolder = true;
  options_.bringToFront = false;
  hooks_.loadContainingFolder = [](const std::string& path, PlayQueue& queue) {
    queue.entries = {"before.mp3", path, "after.mp3"};
    return 1;
  };
  const std::string single = MakeFile("single.mp3");
  port_.nowMs += 1000;  // a batch of its own, not a late part of the first
  receiver_.Receive(1, single);
  receiver_.Commit();
  EXPECT_EQ(queue_.entries, (std::vector<std::string>{"before.mp3", single, "after.mp3"}));
  EXPECT_EQ(played_.back(), (std::pair<int, bool>{1, true}));
  EXPECT_EQ(port_.broughtToFront, 1);  // only the first commit
}

// With the playlist code's hooks: a folder handed over brings its audio files
// as Add Folder lists them, and a FIFO named like a song is dropped like a
// missing file (opening it would block).
TEST_F(HandoverTest, FoldersExpandAndFifosAreDropped) {
  hooks_ = PlaylistQueueHooks();
  receiver_.MarkCreated(0);
  port_.nowMs = 10000;
  fs::create_directories(folder_ / "album" / "cd2");
  const std::string second = MakeFile("album/2.mp3");
  const std::string first = MakeFile("album/1.mp3");
  const std::string third = MakeFile("album/cd2/3.flac");
  MakeFile("album/notes.txt");
  const fs::path fifo = folder_ / "pipe.mp3";
  ASSERT_TRUE(testing::MakeFifo(fifo));
  receiver_.Receive(1, fifo.string());
  EXPECT_FALSE(port_.TimerRunning(timer::kHandover));
  receiver_.Receive(2, (folder_ / "album").string());
  EXPECT_EQ(receiver_.PendingBatch(), (std::vector<std::string>{first, second, third}));
}

}  // namespace
}  // namespace harkwell
