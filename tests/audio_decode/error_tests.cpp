// Bad input gets the error code of its real cause, or decodes what is there:
// missing files, empty and random files, unknown codecs, truncated files and
// headers that lie about the length. Network causes are classified by table.
#include <gtest/gtest.h>

#include <random>

extern "C" {
#include <libavutil/error.h>
}

#include "audio/decode/ffmpeg_errors.h"
#include "audio/decode/stream_factory.h"
#include "audio_decode/test_media.h"
#include "support_fakes/fifo_file.h"

namespace harkwell::audio {
namespace {

std::string RandomBytes(std::size_t count) {
  std::mt19937 generator(1234);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

void PutLittle32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(OpenErrors, EachBadFileGetsItsCode) {
  test::TempFolder folder;
  test::WriteFile(folder.File("empty.mp3"), "");
  test::WriteFile(folder.File("random.mp3"), RandomBytes(20000));
  test::WriteFile(folder.File("random.flac"), RandomBytes(3000));
  test::WriteFile(folder.File("notes.txt"), "Shopping list:\nmilk\nbread\n");
  ASSERT_TRUE(test::MakeSine(folder.File("tone.wav"), 0.5, 44100, "-c:a pcm_s16le"));
  std::string unknownCodec = test::ReadFile(folder.File("tone.wav"));
  unknownCodec[20] = '\x34';  // a format tag no decoder knows
  unknownCodec[21] = '\x12';
  test::WriteFile(folder.File("unknown-codec.wav"), unknownCodec);
  // A video-only file: a media file, but nothing to hear.
  ASSERT_TRUE(test::RunFfmpeg("-f lavfi -i color=c=red:s=32x32:d=0.2 -c:v mjpeg '" +
                              folder.File("picture.avi").string() + "'"));

  const std::pair<const char*, AudioError> cases[] = {
      {"missing.mp3", AudioError::FileOpen},    {"", AudioError::FileOpen},
      {"empty.mp3", AudioError::FileForm},      {"random.mp3", AudioError::FileForm},
      {"random.flac", AudioError::FileForm},    {"notes.txt", AudioError::FileForm},
      {"unknown-codec.wav", AudioError::Codec}, {"picture.avi", AudioError::FileForm},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    OpenResult opened = OpenFileStream(folder.File(name));
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, expected);
  }
}

// A FIFO named like a song (or a MIDI file) fails like a missing file, at
// once: an open that waits for a writer would freeze the UI thread for good.
TEST(OpenErrors, AFifoNamedLikeASongFailsAtOnceLikeAMissingFile) {
  test::TempFolder folder;
  for (const char* name : {"song.mp3", "tune.mid"}) {
    SCOPED_TRACE(name);
    const auto fifo = folder.File(name);
    ASSERT_TRUE(harkwell::testing::MakeFifo(fifo));
    OpenResult opened;
    EXPECT_TRUE(harkwell::testing::ReturnsWithoutAWriter(fifo, [&] { opened = OpenFileStream(fifo); }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, AudioError::FileOpen);
  }
}

// An unfinished download: 2 GB of zeros (sparse, so the test costs no disk).
// FFmpeg would read, and keep, the whole file looking for a first frame; the
// open gives up after a bounded read and says what it is: not a format.
TEST(OpenErrors, AFileOfZerosIsUnsupportedAfterABoundedLook) {
  test::TempFolder folder;
  for (const char* name : {"download.mp3", "download.flac", "download.m4a"}) {
    SCOPED_TRACE(name);
    const auto path = folder.File(name);
    test::WriteFile(path, "");
    std::filesystem::resize_file(path, std::uintmax_t{2} << 30);
    OpenResult opened = OpenFileStream(path);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, AudioError::FileForm);
    std::filesystem::remove(path);
  }
}

TEST(OpenErrors, TruncatedMp3DecodesWhatIsThere) {
  test::TempFolder folder;
  auto path = folder.File("long.mp3");
  ASSERT_TRUE(test::MakeSine(path, 3.0, 44100, "-c:a libmp3lame -b:a 128k"));
  std::string bytes = test::ReadFile(path);
  test::WriteFile(path, bytes.substr(0, bytes.size() * 2 / 5));

  OpenResult opened = OpenFileStream(path);
  ASSERT_TRUE(opened);
  std::vector<float> samples = test::DecodeAll(*opened.stream);
  double seconds = static_cast<double>(samples.size() / 2) / 44100.0;
  EXPECT_NEAR(seconds, 1.2, 0.1);
  EXPECT_TRUE(opened.stream->Ended());
  EXPECT_EQ(opened.stream->LengthFrames(), static_cast<std::int64_t>(samples.size() / 2));
  EXPECT_NEAR(test::DominantFrequency(samples, 2, 44100), 440.0, 2.0);
}

TEST(OpenErrors, PcmHeaderClaimingTooMuchEndsAtTheRealEnd) {
  test::TempFolder folder;
  auto wav = folder.File("liar.wav");
  auto aiff = folder.File("liar.aiff");
  ASSERT_TRUE(test::MakeSine(wav, 1.0, 44100, "-c:a pcm_s16le -bitexact"));
  ASSERT_TRUE(test::MakeSine(aiff, 1.0, 44100, "-c:a pcm_s16be -bitexact"));
  // Both claim ten seconds: WAV in its data chunk, AIFF in its frame count.
  std::string bytes = test::ReadFile(wav);
  auto data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  PutLittle32(bytes, data + 4, 44100 * 4 * 10);
  PutLittle32(bytes, 4, 44100 * 4 * 10 + 36);
  test::WriteFile(wav, bytes);
  bytes = test::ReadFile(aiff);
  auto common = bytes.find("COMM");
  ASSERT_NE(common, std::string::npos);
  for (int i = 0; i < 4; ++i) {
    bytes[common + 10 + static_cast<std::size_t>(i)] = static_cast<char>((441000 >> (24 - 8 * i)) & 0xFF);
  }
  test::WriteFile(aiff, bytes);

  for (const auto& path : {wav, aiff}) {
    SCOPED_TRACE(path.filename().string());
    OpenResult opened = OpenFileStream(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.stream->LengthFrames(), 44100);  // from the file's size, before any decoding
    std::vector<float> samples = test::DecodeAll(*opened.stream);
    EXPECT_EQ(samples.size(), 44100u * 2);
    EXPECT_TRUE(opened.stream->Ended());
    EXPECT_EQ(opened.stream->LengthFrames(), 44100);
    EXPECT_FALSE(opened.stream->Seek(44101));
  }
}

TEST(OpenErrors, NetworkCausesMapToTheirCodes) {
  struct Case {
    OpenFailure failure;
    AudioError expected;
  };
  const Case cases[] = {
      {{AVERROR(ECONNREFUSED), true, false}, AudioError::FileOpen},
      {{AVERROR_HTTP_NOT_FOUND, true, false}, AudioError::FileOpen},
      {{AVERROR_HTTP_FORBIDDEN, true, true}, AudioError::FileOpen},
      {{AVERROR_HTTP_SERVER_ERROR, true, false}, AudioError::FileOpen},
      {{AVERROR(ETIMEDOUT), true, false}, AudioError::Timeout},
      {{AVERROR_EXIT, true, false, true}, AudioError::Timeout},
      {{AVERROR(EIO), true, false, false, true}, AudioError::NoInternet},
      {{AVERROR(ENETUNREACH), true, false}, AudioError::NoInternet},
      {{AVERROR(EIO), true, true}, AudioError::Ssl},
      {{AVERROR_PROTOCOL_NOT_FOUND, true, true}, AudioError::Ssl},
      {{AVERROR_INVALIDDATA, true, false}, AudioError::FileForm},
      {{AVERROR(ENOMEM), true, false}, AudioError::Memory},
      {{AVERROR(ENOMEM), false, false}, AudioError::Memory},
      {{AVERROR(ENOENT), false, false}, AudioError::FileOpen},
      {{AVERROR(EACCES), false, false}, AudioError::FileOpen},
      {{AVERROR_INVALIDDATA, false, false}, AudioError::FileForm},
      {{AVERROR_EOF, false, false}, AudioError::FileForm},
      {{0, false, false, false, false, true}, AudioError::Codec},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyOpenFailure(c.failure), c.expected) << "error " << c.failure.avError;
  }
  EXPECT_TRUE(HostResolves("http://127.0.0.1:8000/stream"));
  EXPECT_TRUE(HostResolves("https://user:pw@localhost/a"));
  EXPECT_TRUE(HostResolves("http://[::1]:80/"));
}

}  // namespace
}  // namespace harkwell::audio
