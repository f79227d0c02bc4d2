// The published state: statuses, tracks of files and of live streams, the
// properties a change touches, and the URLs of locations both ways.
#include <gtest/gtest.h>

#include "mpris/mpris_state.h"

namespace harkwell {
namespace {

NowPlayingInfo File(std::uint64_t serial) {
  NowPlayingInfo info;
  info.location = "/music/Ça va #1.mp3";
  info.title = "Ça va";
  info.artist = "Tester";
  info.album = "First";
  info.lengthSeconds = 61.25;
  info.openSerial = serial;
  return info;
}

TEST(MprisStateTest, AFileAStreamAndNothing) {
  const MprisSnapshot file = TakeMprisSnapshot(File(7), PlaybackStatus::kPaused, {0.5, 1.25, true, 2, 3});
  EXPECT_EQ(file.playbackStatus, "Paused");
  ASSERT_TRUE(file.track);
  EXPECT_EQ(file.track->trackId, "/org/harkwell/track/7");
  EXPECT_EQ(file.track->url, "file:///music/%C3%87a%20va%20%231.mp3");
  EXPECT_EQ(file.track->lengthMicroseconds, 61'250'000);
  EXPECT_TRUE(file.canSeek);
  EXPECT_TRUE(file.canGoNext);
  EXPECT_EQ(file.loopStatus, "Playlist");
  EXPECT_EQ(file.volume, 0.5);

  NowPlayingInfo station = File(8);
  station.location = "http://127.0.0.1:8000/stream";
  station.live = true;
  station.lengthSeconds = 0;
  const MprisSnapshot stream = TakeMprisSnapshot(station, PlaybackStatus::kPlaying, {});
  EXPECT_EQ(stream.track->url, "http://127.0.0.1:8000/stream");
  EXPECT_EQ(stream.track->lengthMicroseconds, std::nullopt);
  EXPECT_FALSE(stream.canSeek);

  const MprisSnapshot idle = TakeMprisSnapshot({}, PlaybackStatus::kStopped, {});
  EXPECT_EQ(idle.playbackStatus, "Stopped");
  EXPECT_FALSE(idle.track);
  EXPECT_FALSE(idle.canSeek);
  EXPECT_FALSE(idle.canGoNext);
}

TEST(MprisStateTest, OnlyWhatDiffersIsChanged) {
  const MprisContext context{1.0, 1.0, false, 0, 2};
  const MprisSnapshot playing = TakeMprisSnapshot(File(1), PlaybackStatus::kPlaying, context);
  EXPECT_TRUE(ChangedPlayerProperties(playing, playing).empty());
  NowPlayingInfo retitled = File(1);
  retitled.title = "Next song";
  MprisContext louder = context;
  louder.volume = 1.5;
  louder.shuffle = true;
  louder.repeatMode = 1;
  EXPECT_EQ(ChangedPlayerProperties(playing, TakeMprisSnapshot(retitled, PlaybackStatus::kPaused, louder)),
            (std::vector<std::string_view>{"PlaybackStatus", "Metadata", "Volume", "Shuffle", "LoopStatus"}));
  // Another opening of the same file is another track.
  EXPECT_EQ(ChangedPlayerProperties(playing, TakeMprisSnapshot(File(2), PlaybackStatus::kPlaying, context)),
            std::vector<std::string_view>{"Metadata"});
}

TEST(MprisStateTest, UrisThatOpenUriAccepts) {
  struct Case {
    const char* uri;
    std::optional<std::string> location;
  };
  const Case cases[] = {
      {"file:///music/%C3%87a%20va%20%231.mp3", "/music/Ça va #1.mp3"},
      {"file://localhost/music/a.ogg", "/music/a.ogg"},
      {"FILE:///a%2fb", "/a/b"},
      {"https://example.com/radio.mp3", "https://example.com/radio.mp3"},
      {"HTTP://example.com/x", "HTTP://example.com/x"},
      {"file://server/share/a.mp3", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"ftp://example.com/a.mp3", std::nullopt},
      {"concat:/a.mp3|/b.mp3", std::nullopt},
      {"/music/a.mp3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LocationForUri(c.uri), c.location) << c.uri;
  EXPECT_EQ(LocationForUri(LocationUrl("/tmp/a b%c.flac")), "/tmp/a b%c.flac");
}

TEST(MprisStateTest, LoopStatusNames) {
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(RepeatModeForLoopStatus(LoopStatusText(mode)), mode);
  EXPECT_EQ(RepeatModeForLoopStatus("Forever"), std::nullopt);
}

}  // namespace
}  // namespace harkwell
