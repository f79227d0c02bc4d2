// Playing a video id: downloaded into the cache on a worker the first time
// ("Downloading audio", then "Playing" when message 1029 comes), at once from
// the cache afterwards ("Playing from cache"), refreshed once when the cached
// file has no chapters, and a second video started meanwhile wins.
#include "youtube/youtube_playback.h"

#include <gtest/gtest.h>

#include "base/command_ids.h"
#include "youtube/youtube_test_support.h"

namespace harkwell {
namespace {

using testing::FakeUiPort;
using testing::FakeYtdlp;
using testing::PumpUntil;
using testing::RecordingPlayer;
using testing::SpokenTexts;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

class PlaybackTest : public ::testing::Test {
 protected:
  ~PlaybackTest() override { jobs_.StopAll(); }

  // Waits for the next audio-ready message and hands it over as the main
  // window does; false when none came.
  bool DeliverAudioReady() {
    bool delivered = PumpUntil(port_, [this] { return !port_.Messages().empty(); });
    if (!delivered) return false;
    const FakeUiPort::Posted posted = port_.postedMessages.front();
    port_.postedMessages.erase(port_.postedMessages.begin());
    EXPECT_EQ(posted.id, message::kYouTubeAudioReady);
    playback_.OnAudioReady(posted.lParam);
    return true;
  }
  std::filesystem::path Cached(const std::string& id) const { return cache_.Folder() / ("yt-" + id + ".m4a"); }

  TemporaryFolder folder_;
  FakeYtdlp ytdlp_{folder_.Path()};
  YouTubeCache cache_{folder_.Path() / "cache"};
  FakeUiPort port_;
  RecordingPlayer player_;
  BackgroundJobs jobs_;
  SpokenTexts spoken_;
  YtdlpProgram program_ = ytdlp_.Program();
  YouTubePlayback playback_{YouTubePlaybackHost{port_, player_, jobs_, [this] { return program_; },
                                                [this] { return cache_; },
                                                [] { return std::string("https://www.youtube.com"); },
                                                spoken_.Function()}};
};

TEST_F(PlaybackTest, FirstPlayDownloadsThenPlaysAndTheSecondPlaysFromTheCache) {
  playback_.Play("vid00000001");
  EXPECT_EQ(spoken_.texts, std::vector<std::string>{"Downloading audio"});
  EXPECT_TRUE(player_.played.empty());
  ASSERT_TRUE(DeliverAudioReady());
  EXPECT_EQ(player_.played, std::vector<std::string>{Cached("vid00000001").string()});
  EXPECT_EQ(spoken_.texts.back(), "Playing");
  EXPECT_TRUE(cache_.HasMarker("vid00000001"));

  playback_.Play("vid00000001");
  EXPECT_EQ(spoken_.texts.back(), "Playing from cache");
  EXPECT_EQ(player_.played.size(), 2u);
  EXPECT_EQ(player_.played.back(), Cached("vid00000001").string());
  EXPECT_EQ(ytdlp_.Calls().size(), 1u);  // marked: no refresh
}

TEST_F(PlaybackTest, ACachedFileWithChaptersIsMarkedAndOneWithoutIsRefreshedOnce) {
  testing::WriteFile(Cached("withchapter"), "audio");
  player_.chapters = true;
  playback_.Play("withchapter");
  EXPECT_EQ(spoken_.texts.back(), "Playing from cache");
  EXPECT_TRUE(cache_.HasMarker("withchapter"));

  testing::WriteFile(Cached("nochapters1"), "audio");
  player_.chapters = false;
  playback_.Play("nochapters1");
  EXPECT_EQ(spoken_.texts.back(), "Playing from cache");
  ASSERT_TRUE(PumpUntil(port_, [this] { return jobs_.Running() == 0; }));
  EXPECT_TRUE(fs::exists(cache_.Folder() / "yt-nochapters1.refresh.m4a"));
  EXPECT_EQ(ytdlp_.Calls().size(), 1u);
  EXPECT_TRUE(port_.Messages().empty());  // a refresh posts nothing

  // The next play takes the fresh copy in and marks the id.
  playback_.Play("nochapters1");
  EXPECT_EQ(testing::ReadFile(Cached("nochapters1")), "fake audio of nochapters1");
  EXPECT_TRUE(cache_.HasMarker("nochapters1"));
  EXPECT_FALSE(fs::exists(cache_.Folder() / "yt-nochapters1.refresh.m4a"));
  playback_.Play("nochapters1");
  ASSERT_TRUE(PumpUntil(port_, [this] { return jobs_.Running() == 0; }));
  EXPECT_EQ(ytdlp_.Calls().size(), 1u);
}

TEST_F(PlaybackTest, AVideoStartedMeanwhileWinsOverAnEarlierDownload) {
  const fs::path gate = folder_.Path() / "gate";
  ytdlp_.SetScenario({{"gate", gate.string()}});
  playback_.Play("first000001");
  EXPECT_EQ(playback_.BusyIds(), std::set<std::string>{"first000001"});
  testing::WriteFile(Cached("second00002"), "cached");
  playback_.Play("second00002");
  EXPECT_EQ(spoken_.texts.back(), "Playing from cache");
  // The first download was cancelled; its message changes nothing.
  ASSERT_TRUE(DeliverAudioReady());
  EXPECT_EQ(player_.played, std::vector<std::string>{Cached("second00002").string()});
  EXPECT_EQ(spoken_.texts.back(), "Playing from cache");

  // Two downloads in a row: only the second one plays.
  testing::WriteFile(gate, "");
  playback_.Play("third000003");
  playback_.Play("fourth00004");
  ASSERT_TRUE(DeliverAudioReady());
  ASSERT_TRUE(DeliverAudioReady());
  EXPECT_EQ(player_.played.back(), Cached("fourth00004").string());
  EXPECT_EQ(std::count(spoken_.texts.begin(), spoken_.texts.end(), "Playing"), 1);
  // The cached second video's refresh may still be running: nothing is busy
  // once every job has ended.
  ASSERT_TRUE(PumpUntil(port_, [this] { return jobs_.Running() == 0; }));
  EXPECT_TRUE(playback_.BusyIds().empty());
}

TEST_F(PlaybackTest, FailuresAreSaid) {
  ytdlp_.SetScenario({{"failIds", {"gone0000000"}}});
  playback_.Play("gone0000000");
  ASSERT_TRUE(DeliverAudioReady());
  EXPECT_EQ(spoken_.texts, (std::vector<std::string>{"Downloading audio", "Failed to play this video"}));

  playback_.Play("../../x");
  EXPECT_EQ(spoken_.texts.back(), "Failed to play this video");

  player_.opens = false;
  playback_.Play("vid00000007");
  ASSERT_TRUE(DeliverAudioReady());
  EXPECT_EQ(spoken_.texts.back(), "Failed to play this video");
  playback_.Play("vid00000007");  // cached now, but it does not open
  EXPECT_EQ(spoken_.texts.back(), "Failed to play this video");

  program_.path = folder_.Path() / "no-yt-dlp";
  spoken_.texts.clear();
  playback_.Play("vid00000008");
  EXPECT_EQ(spoken_.texts, std::vector<std::string>{"Failed to play this video"});
  EXPECT_TRUE(port_.Messages().empty());
}

}  // namespace
}  // namespace harkwell
