// The episode downloader against a loopback server: three at a time, whole
// files only (an error page or a cut transfer leaves nothing), part files
// renamed at the end or removed at exit, and the final announcement.
#include "podcasts/download_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "podcast_test_support.h"
#include "podcasts/net_web_fetch.h"
#include "net/net_fixture.h"
#include "support_fakes/loopback_http_server.h"

namespace harkwell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HttpRoute;
using testing::LoopbackHttpServer;
using testing::SpeechRecorder;
using testing::TempFolder;

// Stands in for the main window: the ends the workers post (message 1125)
// wait here until the test hands them to the manager, as the UI thread would.
class Downloads : public ::testing::Test {
 protected:
  // The end callback only queues (jobId, success) under the mutex, as posting a window message
  // would, so OnDownloadFinished is never called from a worker, only from FinishJobs on the test
  // thread.
  Downloads()
      : manager_(DownloadHost{NetWebFetch(),
                              [this](int jobId, bool success) {
                                std::lock_guard lock(mutex_);
                                ended_.emplace_back(jobId, success);
                              },
                              speech_.Function()}) {}

  // Hands over every posted end until `count` have been handled.
  bool FinishJobs(int count) {
    // The deadline turns a lost end into a failed test instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (handled_ < count && std::chrono::steady_clock::now() < deadline) {
      std::deque<std::pair<int, bool>> ready;
      {
        std::lock_guard lock(mutex_);
        // Swapping empties the shared queue under the lock and the manager is then called with the
        // lock released, so workers can keep posting ends meanwhile.
        ready.swap(ended_);
      }
      for (const auto& [jobId, success] : ready) {
        manager_.OnDownloadFinished(jobId, success);
        ++handled_;
        // Checked after each end because handing one over can start a queued job.
        EXPECT_LE(manager_.ActiveCount(), DownloadManager::kMaximumActive);
      }
      std::this_thread::sleep_for(5ms);
    }
    // handled_ is never reset, so counts are cumulative: FinishJobs(2) after FinishJobs(1) waits
    // for one more end.
    return handled_ >= count;
  }

  std::string Audio(std::size_t bytes) {
    std::string audio(bytes, '\0');
    // A repeating byte pattern, e.g. index 9 gives 279 % 251 = 28, so a shifted or truncated file
    // does not compare equal.
    for (std::size_t i = 0; i < bytes; ++i) audio[i] = static_cast<char>(i * 31 % 251);
    return audio;
  }

  // Members are destroyed in reverse order, so manager_, declared last, goes first, while the
  // server, the folder and the ended_ queue its callback writes to still exist.
  net::test::ProxyVariablesCleared noProxy_;
  LoopbackHttpServer server_;
  TempFolder folder_;
  SpeechRecorder speech_;
  std::mutex mutex_;
  std::deque<std::pair<int, bool>> ended_;
  int handled_ = 0;
  DownloadManager manager_;
};

TEST_F(Downloads, ThreeAtATimeThenTheRest) {
  std::vector<DownloadEntry> entries;
  for (int i = 1; i <= 4; ++i) {
    const std::string path = "/episode" + std::to_string(i) + ".mp3";
    // 200000 bytes sent as four 50000-byte chunks 60 ms apart keep the transfers running long
    // enough for the counts below to see all slots busy.
    server_.Add(path, HttpRoute().Body(Audio(200000)).Chunks(50000, 60ms));
    entries.push_back({server_.Url(path), folder_ / ("Episode " + std::to_string(i) + ".mp3")});
  }
  EXPECT_EQ(manager_.Enqueue(entries), 4);
  // Three start at once and the fourth waits for a free slot.
  EXPECT_EQ(manager_.ActiveCount(), 3u);
  EXPECT_EQ(manager_.QueuedCount(), 1u);
  ASSERT_TRUE(FinishJobs(4));
  for (const DownloadEntry& entry : entries) {
    EXPECT_EQ(testing::ReadText(entry.target), Audio(200000)) << entry.target;
    EXPECT_FALSE(fs::exists(entry.target.string() + ".part"));
  }
  EXPECT_THAT(speech_.Said(), ::testing::ElementsAre("!4 downloads complete"));
}

TEST_F(Downloads, OnlyWholeFilesAreKept) {
  server_.Add("/good.mp3", HttpRoute().Body(Audio(5000)));
  server_.Add("/missing.mp3", HttpRoute().Status(404).Body("<html>Not here</html>"));
  // The connection ends after 30000 of 100000 bytes, giving a cut transfer that must leave neither
  // the file nor its part file.
  server_.Add("/cut.mp3", HttpRoute().Body(Audio(100000)).CutAfter(30000));
  server_.Add("/refused.mp3", HttpRoute().Status(403).Body("Forbidden"));
  const std::vector<DownloadEntry> entries = {{server_.Url("/good.mp3"), folder_ / "good.mp3"},
                                              {server_.Url("/missing.mp3"), folder_ / "missing.mp3"},
                                              {server_.Url("/cut.mp3"), folder_ / "cut.mp3"},
                                              {server_.Url("/refused.mp3"), folder_ / "sub" / "refused.mp3"}};
  manager_.Enqueue(entries);
  ASSERT_TRUE(FinishJobs(4));
  EXPECT_TRUE(fs::exists(folder_ / "good.mp3"));
  for (const char* gone : {"missing.mp3", "cut.mp3", "sub/refused.mp3", "missing.mp3.part", "cut.mp3.part"}) {
    EXPECT_FALSE(fs::exists(folder_ / gone)) << gone;
  }
  // One announcement covers the whole batch, counting successes and failures.
  EXPECT_THAT(speech_.Said(), ::testing::ElementsAre("!1 complete, 3 failed"));
}

TEST_F(Downloads, SingleDownloadsAndRepeats) {
  server_.Add("/one.mp3", HttpRoute().Body(Audio(1000)));
  const DownloadEntry one{server_.Url("/one.mp3"), folder_ / "one.mp3"};
  // Repeats within one call are merged, so only one download starts.
  EXPECT_EQ(manager_.Enqueue({one, one}), 1);  // the same URL twice is one download
  ASSERT_TRUE(FinishJobs(1));
  EXPECT_THAT(speech_.Said(), ::testing::ElementsAre("!Download complete"));
  EXPECT_EQ(manager_.Enqueue({one}), 0);  // already on disk
  // No route is added for /none.mp3, so this single download fails.
  EXPECT_EQ(manager_.Enqueue({{server_.Url("/none.mp3"), folder_ / "none.mp3"}}), 1);
  ASSERT_TRUE(FinishJobs(2));
  // back() because the earlier announcement is still in the list.
  EXPECT_EQ(speech_.Said().back(), "!Download failed");
}

TEST_F(Downloads, ARequestMadeWhileOthersRunJoinsTheirCount) {
  // Five 20000-byte chunks 80 ms apart keep this transfer running when the quick one is enqueued,
  // so both end in one shared announcement.
  server_.Add("/slow.mp3", HttpRoute().Body(Audio(100000)).Chunks(20000, 80ms));
  server_.Add("/quick.mp3", HttpRoute().Body(Audio(100)));
  manager_.Enqueue({{server_.Url("/slow.mp3"), folder_ / "slow.mp3"}});
  manager_.Enqueue({{server_.Url("/quick.mp3"), folder_ / "quick.mp3"}});
  ASSERT_TRUE(FinishJobs(2));
  EXPECT_THAT(speech_.Said(), ::testing::ElementsAre("!2 downloads complete"));
}

TEST_F(Downloads, ExitCancelsAndRemovesPartFiles) {
  // 400 chunks of 1000 bytes 100 ms apart would take about 40 s, so only Shutdown can end these;
  // the query strings make three distinct URLs for one route, since repeats would be merged.
  server_.Add("/long.mp3", HttpRoute().Body(Audio(400000)).Chunks(1000, 100ms));
  server_.Add("/waiting.mp3", HttpRoute().Body(Audio(10)));
  std::vector<DownloadEntry> entries;
  for (int i = 0; i < 3; ++i) entries.push_back({server_.Url("/long.mp3?" + std::to_string(i)), folder_ / ("long" + std::to_string(i) + ".mp3")});
  entries.push_back({server_.Url("/waiting.mp3"), folder_ / "waiting.mp3"});
  manager_.Enqueue(entries);
  // Wait for the part files to appear, then leave the program.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(folder_ / "long0.mp3.part") && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  // By here long0's part file exists, so transfers are writing when Shutdown is called.
  const auto start = std::chrono::steady_clock::now();
  manager_.Shutdown();
  // Well under the 40 s transfer time, so running downloads are cancelled rather than finished.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  // Empty means the part files were removed and the waiting fourth entry never wrote anything.
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
  EXPECT_EQ(manager_.ActiveCount(), 0u);
  // After Shutdown nothing more is accepted.
  EXPECT_EQ(manager_.Enqueue({{server_.Url("/waiting.mp3"), folder_ / "late.mp3"}}), 0);
  std::lock_guard lock(mutex_);
  EXPECT_TRUE(ended_.empty());  // nothing reported after exit
  EXPECT_TRUE(speech_.Said().empty());
}

}  // namespace
}  // namespace harkwell
