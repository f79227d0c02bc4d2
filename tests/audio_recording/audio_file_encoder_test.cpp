// The encoder alone: a stream whose rate and channels MP3 cannot hold is
// converted (not refused), and a file that is never fed still opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "audio/decode/stream_factory.h"
#include "audio/recording/audio_file_encoder.h"
#include "audio_output/test_signals.h"

namespace harkwell::audio {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the system temp directory, named from the process id and the
// test's name, so concurrent test processes and tests never share files; TearDown deletes it with
// everything in it.
class EncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("harkwell-encoder-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }
  fs::path directory_;
};

TEST_F(EncoderTest, Mp3OfA96KilohertzSixChannelStreamIsConverted) {
  constexpr int kRate = 96000;
  constexpr int kChannels = 6;
  const fs::path path = directory_ / "surround.mp3";
  // MP3 is asked for at 96 kHz with six channels; Open must still succeed and report the file
  // format it chose instead, which the next two checks require to be 48000 Hz stereo.
  AudioFileEncoder::OpenResult opened =
      AudioFileEncoder::Open(path, StreamFormat{kRate, kChannels}, EncoderSettings{RecordingFormat::Mp3, 192});
  ASSERT_TRUE(opened.encoder);
  EXPECT_EQ(opened.encoder->FileFormat().sampleRate, 48000);
  EXPECT_EQ(opened.encoder->FileFormat().channels, 2);

  std::vector<float> block(1000 * kChannels);
  // 192 blocks of 1000 frames at 96000 Hz are 192000 frames, two seconds; only channels 0 and 1
  // carry the 500 Hz sine, the other four stay zero.
  for (std::size_t f = 0; f < 96 * 2; ++f) {  // two seconds, front left and right only
    for (std::size_t i = 0; i < 1000; ++i) {
      const double t = static_cast<double>(f * 1000 + i) / kRate;
      const auto v = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 500.0 * t + 0.5));
      for (std::size_t c = 0; c < kChannels; ++c) block[i * kChannels + c] = c < 2 ? v : 0.0f;
    }
    ASSERT_TRUE(opened.encoder->Write(block.data(), 1000));
  }
  ASSERT_TRUE(opened.encoder->Close());

  OpenResult decoded = OpenFileStream(path);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded.stream->Format().sampleRate, 48000);
  ASSERT_EQ(decoded.stream->Format().channels, 2);
  // The buffer holds up to 96000 frames, two seconds at the file's 48000 Hz; the resize keeps only
  // the samples of the frames Read actually returned.
  std::vector<float> stereo(2 * 96000);
  stereo.resize(2 * decoded.stream->Read(stereo.data(), 96000));
  // The decoded length may be off by up to two MP3 frames of 1152 frames each.
  EXPECT_NEAR(static_cast<double>(stereo.size() / 2), 96000.0, 1152.0 * 2);
  // Frames 24000 to 72000 are the middle second of the file, from 0.5 s to 1.5 s, away from both
  // ends.
  const std::vector<float> left = testing::LeftChannel(stereo, 24000, 72000);
  EXPECT_NEAR(testing::MeasureFrequency(left, 48000), 500.0, 0.05);
  // A 0.4 amplitude sine has an RMS of about 0.28, so more than 0.1 shows the front channels
  // survived the conversion to stereo.
  EXPECT_GT(testing::Rms(left), 0.1);
}

TEST_F(EncoderTest, AFileNeverFedStillOpens) {
  for (RecordingFormat format : {RecordingFormat::Wav, RecordingFormat::Mp3, RecordingFormat::Ogg, RecordingFormat::Flac}) {
    const fs::path path = directory_ / ("empty" + std::string(RecordingExtension(format)));
    SCOPED_TRACE(path.filename().string());
    {
      AudioFileEncoder::OpenResult opened = AudioFileEncoder::Open(path, StreamFormat{44100, 2}, {format, 128});
      ASSERT_TRUE(opened.encoder);
    }  // closed by its destructor
    OpenResult decoded = OpenFileStream(path);
    ASSERT_TRUE(decoded) << static_cast<int>(decoded.error);
    // Empty, except for the one silent frame MP3 and Ogg need to be a file at all.
    std::vector<float> samples(2 * 4096);
    const std::size_t frames = decoded.stream->Read(samples.data(), 4096);
    const bool lossy = format == RecordingFormat::Mp3 || format == RecordingFormat::Ogg;
    // The buffer starts zeroed, so the RMS over all 8192 samples is zero only if every frame that
    // was read is silent.
    EXPECT_LE(frames, lossy ? 1152u : 0u);
    EXPECT_EQ(testing::Rms(samples), 0.0);
  }
}

}  // namespace
}  // namespace harkwell::audio
