// The radio items on a real ICY stream from a loopback server, read through
// the decoder's network stream: station name, bitrate, genre and the title of
// the metadata packets, in the block forms the decoder really delivers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/decode/stream_factory.h"
#include "audio_decode/http_test_server.h"
#include "audio_decode/test_media.h"
#include "media/info_texts.h"
#include "media/tag_lookup.h"

namespace harkwell {
namespace {

using namespace std::chrono_literals;

TEST(RadioStreamTags, StationTitleAndHeadersFromARealStream) {
  audio::test::TempFolder folder;
  std::filesystem::path mp3 = folder.File("tone.mp3");
  ASSERT_TRUE(audio::test::MakeSine(mp3, 4.0, 44100, "-c:a libmp3lame -b:a 128k -id3v2_version 0"));
  audio::test::HttpTestServer server;
  audio::test::HttpTestServer::Radio radio;
  radio.audio = audio::test::ReadFile(mp3);
  radio.titles = {"Ann Example - First Song"};
  server.AddRadio("/live", radio);

  audio::OpenOptions options;
  options.networkTimeout = 5s;
  options.networkBufferMs = 1000;
  audio::OpenResult opened = audio::OpenUrlStream(server.Url("/live"), options);
  ASSERT_TRUE(opened) << static_cast<int>(opened.error);
  MediaStreamTagSource tags(*opened.stream);

  EXPECT_EQ(StationName(tags), "Test Radio");
  EXPECT_EQ(IcyBitrate(tags), 128);
  EXPECT_EQ(GetTag(tags, "GENRE"), "Jazz");
  EXPECT_EQ(TagItemAnnouncement(InfoItem::Album, ReadTagItem(tags, InfoItem::Album)), "Station: Test Radio");

  // The first metadata packet arrives once the stream has been read a little.
  std::vector<float> block(2048);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (StreamTitle(tags).empty() && std::chrono::steady_clock::now() < deadline) {
    if (opened.stream->Read(block.data(), 1024) == 0) std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(StreamTitle(tags), "Ann Example - First Song");
  EXPECT_EQ(GetTag(tags, "TITLE"), "First Song");
  EXPECT_EQ(GetTag(tags, "ARTIST"), "Ann Example");
  EXPECT_EQ(ReadTagItem(tags, InfoItem::Title).text, "Ann Example - First Song");
}

}  // namespace
}  // namespace harkwell
