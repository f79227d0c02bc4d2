// Tests of the speech-dispatcher output against a fake daemon: Say never
// blocks on a hung daemon, newer utterances replace waiting ones, shutdown
// returns, broken connections are reopened, and nothing is said without a
// screen reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/speech_dispatcher_output.h"
#include "speech/fake_speech_dispatcher.h"

namespace harkwell {
namespace {

using testing::FakeSpeechDispatcher;
using Record = FakeSpeechDispatcher::Record;

class SpeechDispatcherOutputTest : public ::testing::Test {
 protected:
  SpeechDispatcherOutputTest()
      : socket_(std::filesystem::temp_directory_path() /
                ("harkwell-speechd-" + std::to_string(::getpid()) + ".sock")),
        daemon_(socket_) {
    ::setenv("SPEECHD_ADDRESS", daemon_.Address().c_str(), 1);
  }

  static SpeechDispatcherOptions Options(std::function<bool()> screenReaderRunning = [] { return true; }) {
    SpeechDispatcherOptions options;
    options.screenReaderRunning = std::move(screenReaderRunning);
    options.reconnectDelay = std::chrono::milliseconds(0);
    options.shutdownWait = std::chrono::milliseconds(100);
    return options;
  }

  // The priority command in force for the spoken text number `index`.
  static std::string PriorityOf(const Record& record, std::size_t index) {
    std::string priority;
    std::size_t speaks = 0;
    for (const std::string& command : record.commands) {
      if (command.starts_with("SET SELF PRIORITY")) priority = command;
      if (command == "SPEAK" && speaks++ == index) return priority;
    }
    return {};
  }

  void TearDown() override {
    if (!HasFailure()) return;
    const Record record = daemon_.Snapshot();
    for (const std::string& command : record.commands) ADD_FAILURE() << "received: " << command;
  }

  std::filesystem::path socket_;
  FakeSpeechDispatcher daemon_;
};

TEST_F(SpeechDispatcherOutputTest, HungDaemonNeverBlocksSayAndOnlyTheNewestWaitingUtteranceSurvives) {
  daemon_.SetHanging(true);
  SpeechDispatcherOutput output(Options());
  output.Say("first", false);
  // The worker has connected and sent its greeting, which is never answered.
  ASSERT_TRUE(daemon_.WaitFor([](const Record& r) { return !r.commands.empty(); }));

  // These return although the worker is stuck; each replaces the one before.
  output.Say("second", true);
  output.Say("third", false);
  output.Stop();
  output.Say("fourth", true);
  output.Say("fifth", false);
  EXPECT_EQ(daemon_.Snapshot().connections, 1);

  // The daemon comes back: the stuck connection fails, a new one serves.
  daemon_.SetHanging(false);
  daemon_.DropConnections();
  ASSERT_TRUE(daemon_.WaitFor([](const Record& r) { return !r.spoken.empty(); }));
  output.Shutdown();
  const Record record = daemon_.Snapshot();
  EXPECT_EQ(record.spoken, std::vector<std::string>{"fifth"});
  EXPECT_EQ(record.connections, 2);
  // "fifth" inherits the interrupt of "fourth", which it replaced.
  EXPECT_EQ(PriorityOf(record, 0), "SET SELF PRIORITY MESSAGE");
}

TEST_F(SpeechDispatcherOutputTest, ShutdownReturnsWhileTheWorkerIsStuck) {
  daemon_.SetHanging(true);
  auto output = std::make_unique<SpeechDispatcherOutput>(Options());
  output->Say("never answered", true);
  ASSERT_TRUE(daemon_.WaitFor([](const Record& r) { return !r.commands.empty(); }));
  output->Shutdown();
  output->Say("after shutdown", true);
  output.reset();
  // The worker left behind wakes when the daemon goes and must end quietly.
  daemon_.SetHanging(false);
  daemon_.DropConnections();
  EXPECT_EQ(daemon_.Snapshot().spoken.size(), 0u);
}

TEST_F(SpeechDispatcherOutputTest, SpeaksWithPriorityCancelsAndReconnectsAfterADrop) {
  SpeechDispatcherOutput output(Options());
  output.Say("one", true);
  ASSERT_TRUE(daemon_.WaitFor([](const Record& r) { return r.spoken.size() == 1; }));
  output.Stop();
  ASSERT_TRUE(daemon_.WaitFor([](const Record& r) {
    return std::find(r.commands.begin(), r.commands.end(), "CANCEL ALL") != r.commands.end();
  }));

  daemon_.DropConnections();  // the daemon restarted
  output.Say("two\nlines", false);
  ASSERT_TRUE(daemon_.WaitFor([](const Record& r) { return r.spoken.size() == 2; }));
  // A stop given just before shutdown (the queue's own shutdown) still lands.
  output.Stop();
  output.Shutdown();
  EXPECT_TRUE(daemon_.WaitFor([](const Record& r) {
    return std::count(r.commands.begin(), r.commands.end(), "CANCEL ALL") == 2;
  }));

  const Record record = daemon_.Snapshot();
  EXPECT_EQ(record.spoken, (std::vector<std::string>{"one", "two\nlines"}));
  EXPECT_EQ(record.connections, 2);
  // Queued texts too: key echo (MESSAGE) would cancel TEXT.
  EXPECT_EQ(PriorityOf(record, 0), "SET SELF PRIORITY MESSAGE");
  EXPECT_EQ(PriorityOf(record, 1), "SET SELF PRIORITY MESSAGE");
}

TEST_F(SpeechDispatcherOutputTest, SaysNothingWhileNoScreenReaderRuns) {
  std::atomic<bool> screenReader{false};
  std::atomic<int> asked{0};
  SpeechDispatcherOutput output(Options([&] {
    ++asked;
    return screenReader.load();
  }));
  output.Say("unheard", true);
  output.Stop();
  while (asked.load() == 0) std::this_thread::yield();
  screenReader.store(true);
  output.Say("heard", true);
  ASSERT_TRUE(daemon_.WaitFor([](const Record& r) { return !r.spoken.empty(); }));
  output.Shutdown();
  EXPECT_EQ(daemon_.Snapshot().spoken, std::vector<std::string>{"heard"});
}

}  // namespace
}  // namespace harkwell
