// Network streams against a loopback HTTP server: an ICY radio stream whose
// titles change while it plays, a finite file with its download-complete event
// and seeking, the error code of each failing server, and the asynchronous open.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "audio/decode/stream_factory.h"
#include "audio_decode/http_test_server.h"
#include "audio_decode/test_media.h"

namespace harkwell::audio {
namespace {

using namespace std::chrono_literals;

// No Xing frame and no ID3v2 tag, so the bytes are bare MPEG frames. Every call writes tone.mp3,
// so a second call in the same folder overwrites the first. EXPECT is used because ASSERT works
// only in functions returning void.
std::string MakeMp3(const test::TempFolder& folder, double seconds) {
  auto path = folder.File("tone.mp3");
  EXPECT_TRUE(test::MakeSine(path, seconds, 44100, "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0"));
  return test::ReadFile(path);
}

// A short timeout keeps failing tests quick; 2000 ms of audio is buffered before playback starts.
OpenOptions QuickOptions() {
  OpenOptions options;
  options.networkTimeout = 5s;
  options.networkBufferMs = 2000;
  return options;
}

// Reads `frames` frames, waiting politely while the network is late, as the
// mixing thread would (it never blocks in Read).
std::vector<float> ReadFrames(MediaStream& stream, std::size_t frames) {
  // Assumes stereo throughout: two samples per frame.
  std::vector<float> all;
  std::vector<float> block(1024 * 2);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (all.size() < frames * 2 && std::chrono::steady_clock::now() < deadline) {
    // Asks only for the frames still missing, so the result never overshoots `frames`; the 20 s
    // deadline bounds the wait if the data stops.
    std::size_t got = stream.Read(block.data(), std::min<std::size_t>(1024, frames - all.size() / 2));
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got * 2));
    if (got == 0) {
      if (stream.Ended()) break;
      std::this_thread::sleep_for(2ms);
    }
  }
  return all;
}

TEST(UrlStream, IcyRadioTitlesChangeWhileItPlays) {
  test::TempFolder folder;
  test::HttpTestServer server;
  test::HttpTestServer::Radio radio;
  radio.audio = MakeMp3(folder, 8.0);  // longer than the test reads: no loop seam
  // The first title is already current at open, and the handler is added later, so the first
  // change seen is to the second title.
  radio.titles = {"Ann Example - First Song", "Bob Sample - Second Song", "Third Song"};
  server.AddRadio("/live", radio);

  OpenResult opened = OpenUrlStream(server.Url("/live"), QuickOptions());
  ASSERT_TRUE(opened) << static_cast<int>(opened.error);
  MediaStream& stream = *opened.stream;
  EXPECT_TRUE(stream.IsLive());
  EXPECT_FALSE(stream.LengthFrames());
  // A live stream has no length and refuses to seek.
  EXPECT_FALSE(stream.Seek(0));
  EXPECT_EQ(stream.Format().sampleRate, 44100);
  auto icy = stream.Tags(TagType::IcyHeaders);
  ASSERT_TRUE(icy);
  EXPECT_NE(icy->bytes.find("icy-name: Test Radio"), std::string::npos);
  EXPECT_NE(icy->bytes.find("icy-genre: Jazz"), std::string::npos);
  auto http = stream.Tags(TagType::HttpHeaders);
  ASSERT_TRUE(http);
  EXPECT_NE(http->bytes.find("Content-Type: audio/mpeg"), std::string::npos);
  // Matches the -b:a 128k used to encode the MP3.
  EXPECT_DOUBLE_EQ(stream.BitrateKbps(), 128.0);
  // The request identified itself as a browser.
  ASSERT_FALSE(server.Requests().empty());
  EXPECT_NE(server.Requests().front().find(kBrowserUserAgent), std::string::npos);

  std::mutex mutex;
  std::vector<std::string> seen;
  // The handler fills `seen` under the mutex, and the test reads it under the same lock.
  EventId id = stream.AddEvent(StreamEvent::MetadataChanged, [&] {
    auto block = stream.Tags(TagType::StreamMetadata);
    std::lock_guard lock(mutex);
    if (block) seen.push_back(block->bytes);
  });
  // A zero id means the handler was not added.
  ASSERT_NE(id, 0u);
  // 4 blocks of 8192 bytes per title at 128 kbit/s: a title lasts ~2 s.
  std::vector<float> audio = ReadFrames(stream, 44100 * 7);
  // An exact count: the full 7 s must arrive before the 20 s deadline.
  EXPECT_EQ(audio.size(), 44100u * 7 * 2);
  EXPECT_NEAR(test::DominantFrequency(audio, 2, 44100), 440.0, 3.0);
  // The first removal succeeds; the second, at the end, must fail because the id is gone.
  EXPECT_TRUE(stream.RemoveEvent(id));
  {
    std::lock_guard lock(mutex);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "StreamTitle='Bob Sample - Second Song';StreamUrl='';");
    EXPECT_EQ(seen[1], "StreamTitle='Third Song';StreamUrl='';");
  }
  std::size_t before = seen.size();
  ReadFrames(stream, 44100 * 3);
  EXPECT_EQ(seen.size(), before);  // removed: no more calls
  EXPECT_FALSE(stream.RemoveEvent(id));
}

TEST(UrlStream, FiniteFileCompletesAndSeeksLikeTheLocalFile) {
  test::TempFolder folder;
  test::HttpTestServer server;
  auto path = folder.File("song.mp3");
  ASSERT_TRUE(test::MakeSine(path, 4.0, 44100, "-c:a libmp3lame -b:a 128k -metadata title='Over the Wire'"));
  server.AddFile("/song.mp3", test::ReadFile(path), "audio/mpeg");
  OpenResult local = OpenFileStream(path);
  ASSERT_TRUE(local);
  // The local decode is the reference for sample-exact comparisons of the network stream.
  std::vector<float> reference = test::DecodeAll(*local.stream);

  OpenResult opened = OpenUrlStream(server.Url("/song.mp3"), QuickOptions());
  ASSERT_TRUE(opened) << static_cast<int>(opened.error);
  MediaStream& stream = *opened.stream;
  EXPECT_FALSE(stream.IsLive());
  ASSERT_TRUE(stream.LengthFrames());
  // Up to two MP3 frames of 1152 samples of tolerance in the reported length.
  EXPECT_NEAR(static_cast<double>(*stream.LengthFrames()), 4.0 * 44100, 1152 * 2);
  auto id3v2 = stream.Tags(TagType::Id3v2);
  ASSERT_TRUE(id3v2);
  EXPECT_NE(id3v2->bytes.find("Over the Wire"), std::string::npos);

  std::atomic<int> completions = 0;
  stream.AddEvent(StreamEvent::DownloadComplete, [&] { ++completions; });
  std::vector<float> first = ReadFrames(stream, 44100);
  ASSERT_EQ(first.size(), 44100u * 2);
  // The first second must match the local decode sample for sample.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), reference.begin()));

  // 2 s plus 333 frames, 88533 frames, so the target is not on an MP3 frame boundary.
  const std::int64_t target = 44100 * 2 + 333;
  ASSERT_TRUE(stream.Seek(target));
  EXPECT_EQ(stream.PositionFrames(), target);
  std::vector<float> after = ReadFrames(stream, 4000);
  ASSERT_EQ(after.size(), 4000u * 2);
  // The reference is interleaved stereo, so frame `target` starts at float target * 2.
  EXPECT_TRUE(std::equal(after.begin(), after.end(), reference.begin() + target * 2));

  std::vector<float> rest = ReadFrames(stream, 44100 * 10);
  EXPECT_TRUE(stream.Ended());
  // Counting the floats before the target, plus everything read after the seek, must give exactly
  // the reference length: reading after the seek reached the true end and nothing more.
  EXPECT_EQ(static_cast<std::size_t>(target) * 2 + after.size() + rest.size(), reference.size());
  // The event fires once, not per read.
  EXPECT_EQ(completions.load(), 1);
}

TEST(UrlStream, StalledServerNeverBlocksReadAndEndsAfterTheTimeout) {
  test::TempFolder folder;
  test::HttpTestServer server;
  std::string song = MakeMp3(folder, 6.0);
  server.AddStalling("/stall.mp3", song, song.size() / 3);  // about two seconds arrive
  OpenOptions options = QuickOptions();
  options.networkTimeout = 1s;
  options.networkBufferMs = 10000;  // more than will ever arrive: pre-buffering cannot fill
  OpenResult opened = OpenUrlStream(server.Url("/stall.mp3"), options);
  ASSERT_TRUE(opened) << static_cast<int>(opened.error);
  MediaStream& stream = *opened.stream;
  std::atomic<int> completions = 0;
  stream.AddEvent(StreamEvent::DownloadComplete, [&] { ++completions; });
  std::vector<float> block(44100 * 2);
  // While data is late Read hands out nothing and returns at once (this loop
  // would hang otherwise); once the read times out the stream ends with what came.
  std::size_t zeroReads = 0;
  std::size_t frames = 0;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  // Runs until the stream ends or 20 s have passed.
  while (!stream.Ended() && std::chrono::steady_clock::now() < deadline) {
    std::size_t got = stream.Read(block.data(), 44100);
    frames += got;
    if (got == 0) {
      ++zeroReads;
      std::this_thread::sleep_for(5ms);
    }
  }
  EXPECT_TRUE(stream.Ended());
  EXPECT_GT(zeroReads, 0u);
  // A third of the 6 s song, about 2 s, arrived before the server stalled.
  EXPECT_NEAR(static_cast<double>(frames) / 44100.0, 2.0, 0.5);
  EXPECT_EQ(completions.load(), 0);  // cut short: the download never completed
}

TEST(UrlStream, FailingServersGiveTheirCodes) {
  test::HttpTestServer server;
  server.AddSilent("/never");
  OpenOptions options = QuickOptions();
  options.networkTimeout = 1s;
  // A path the server was never given, a port with no listener, a server that never answers, https
  // against the plain HTTP server, and an ftp URL.
  const std::pair<std::string, AudioError> cases[] = {
      {server.Url("/missing.mp3"), AudioError::FileOpen},
      {"http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/", AudioError::FileOpen},
      {server.Url("/never"), AudioError::Timeout},
      {"https://127.0.0.1:" + std::to_string(server.Port()) + "/missing.mp3", AudioError::Ssl},
      {"ftp://127.0.0.1/file.mp3", AudioError::FileOpen},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(url);
    OpenResult opened = OpenUrlStream(url, options);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, expected);
  }
}

TEST(UrlStream, AsynchronousOpenDeliversStreamOrError) {
  test::TempFolder folder;
  test::HttpTestServer server;
  server.AddFile("/a.mp3", MakeMp3(folder, 1.0), "audio/mpeg");
  auto good = OpenUrlStreamAsync(server.Url("/a.mp3"), QuickOptions());
  auto bad = OpenUrlStreamAsync(server.Url("/b.mp3"), QuickOptions());
  // Both opens are started before waiting on either; a good URL and a missing one must each end
  // with a result, not hang.
  ASSERT_EQ(good.wait_for(30s), std::future_status::ready);
  ASSERT_EQ(bad.wait_for(30s), std::future_status::ready);
  OpenResult goodResult = good.get();
  ASSERT_TRUE(goodResult);
  EXPECT_EQ(goodResult.stream->Format().sampleRate, 44100);
  // The failed open carries its error code through the future.
  EXPECT_EQ(bad.get().error, AudioError::FileOpen);
}

}  // namespace
}  // namespace harkwell::audio
