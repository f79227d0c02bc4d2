// Every format Debian's ffmpeg can write is made at test time and decoded:
// rate, channels, length and content (a 440 Hz sine at amplitude 0.5) must
// come out as they went in, whatever the codec's own sample format.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/decode/stream_factory.h"
#include "audio_decode/test_media.h"

namespace harkwell::audio {
namespace {

struct FormatCase {
  const char* name;
  const char* fileName;
  const char* codecArguments;
  int sampleRate;
  int channels;
  const char* codec;             // the decoder's name
  std::int64_t lengthTolerance;  // frames the reported length may differ by
};

void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.name; }

class DecodeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormat, DecodesLengthRateChannelsAndContent) {
  const FormatCase& format = GetParam();
  test::TempFolder folder;
  auto path = folder.File(format.fileName);
  constexpr double kSeconds = 1.5;
  ASSERT_TRUE(test::MakeSine(path, kSeconds, format.sampleRate, format.codecArguments, 440.0, format.channels));

  OpenResult opened = OpenFileStream(path);
  ASSERT_TRUE(opened) << "error " << static_cast<int>(opened.error);
  MediaStream& stream = *opened.stream;
  EXPECT_EQ(stream.Format().sampleRate, format.sampleRate);
  EXPECT_EQ(stream.Format().channels, format.channels);
  ChannelInfo info = stream.Info();
  EXPECT_EQ(info.codecName, format.codec);
  EXPECT_FALSE(info.sampleFormat.empty());
  EXPECT_GT(info.bitsPerSample, 0);

  auto expectedFrames = static_cast<std::int64_t>(kSeconds * format.sampleRate);
  ASSERT_TRUE(stream.LengthFrames().has_value());
  EXPECT_NEAR(static_cast<double>(*stream.LengthFrames()), static_cast<double>(expectedFrames),
              static_cast<double>(format.lengthTolerance));

  std::vector<float> samples = test::DecodeAll(stream);
  auto decodedFrames = static_cast<std::int64_t>(samples.size()) / format.channels;
  EXPECT_NEAR(static_cast<double>(decodedFrames), static_cast<double>(expectedFrames),
              static_cast<double>(format.lengthTolerance));
  EXPECT_TRUE(stream.Ended());
  EXPECT_EQ(stream.PositionFrames(), decodedFrames);
  EXPECT_EQ(*stream.LengthFrames(), decodedFrames);  // the end found is the length

  // Measured on the middle half: codecs may ramp in and out at the edges.
  auto quarter =
      static_cast<std::ptrdiff_t>(samples.size() / 4 / static_cast<std::size_t>(format.channels)) * format.channels;
  std::vector<float> middle(samples.begin() + quarter, samples.end() - quarter);
  for (int channel = 0; channel < format.channels; ++channel) {
    EXPECT_NEAR(test::DominantFrequency(middle, format.channels, format.sampleRate, channel), 440.0, 2.0);
  }
  EXPECT_NEAR(test::RootMeanSquare(middle), 0.5 / std::sqrt(2.0), 0.03);
}

// Exact lengths where the container records the encoder's delay and padding;
// a frame's worth where it does not.
const FormatCase kFormats[] = {
    {"mp3", "a.mp3", "-c:a libmp3lame -b:a 128k", 44100, 2, "mp3float", 0},
    {"mp3_mono_vbr", "a.mp3", "-c:a libmp3lame -q:a 4", 44100, 1, "mp3float", 0},
    {"mp2", "a.mp2", "-c:a mp2 -b:a 192k", 44100, 2, "mp2", 1152},
    {"wav_s16", "a.wav", "-c:a pcm_s16le", 44100, 2, "pcm_s16le", 0},
    {"wav_s24", "a.wav", "-c:a pcm_s24le", 48000, 2, "pcm_s24le", 0},
    {"wav_f32", "a.wav", "-c:a pcm_f32le", 44100, 1, "pcm_f32le", 0},
    {"wav_u8", "a.wav", "-c:a pcm_u8", 22050, 2, "pcm_u8", 0},
    {"wav_adpcm", "a.wav", "-c:a adpcm_ms", 44100, 2, "adpcm_ms", 2048},
    {"aiff", "a.aiff", "-c:a pcm_s16be", 44100, 2, "pcm_s16be", 0},
    {"vorbis", "a.ogg", "-c:a libvorbis -q:a 4", 44100, 2, "vorbis", 0},
    {"opus", "a.opus", "-c:a libopus -b:a 96k", 48000, 2, "opus", 0},
    {"flac_s16", "a.flac", "-c:a flac", 44100, 2, "flac", 0},
    {"flac_s24", "a.flac", "-c:a flac -sample_fmt s32", 96000, 2, "flac", 0},
    {"aac_m4a", "a.m4a", "-c:a aac -b:a 128k", 44100, 2, "aac", 0},
    {"aac_m4b", "a.m4b", "-c:a aac -b:a 64k", 22050, 1, "aac", 0},
    {"aac_adts", "a.aac", "-c:a aac -b:a 128k", 44100, 2, "aac", 2048},
    {"alac", "b.m4a", "-c:a alac", 44100, 2, "alac", 0},
    {"wma", "a.wma", "-c:a wmav2 -b:a 128k", 44100, 2, "wmav2", 4096},
    {"wavpack", "a.wv", "-c:a wavpack", 44100, 2, "wavpack", 0},
    {"tta", "a.tta", "-c:a tta", 44100, 2, "tta", 0},
    {"ac3", "a.ac3", "-c:a ac3 -b:a 192k", 48000, 2, "ac3", 1536},
    {"caf", "a.caf", "-c:a pcm_s16le", 44100, 2, "pcm_s16le", 0},
    {"au", "a.au", "-c:a pcm_s16be", 8000, 1, "pcm_s16be", 0},
    {"mka_vorbis", "a.mka", "-c:a libvorbis", 44100, 2, "vorbis", 1024},
};

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormat, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& param) { return param.param.name; });

}  // namespace
}  // namespace harkwell::audio

namespace harkwell::audio {
namespace {

// A four-channel ProTracker module made here: one looped 32-byte square-wave
// sample played at C-2 on the first row of a single 64-row pattern.
std::string TinyModule() {
  std::string module(20, '\0');
  module.replace(0, 4, "tiny");
  for (int sample = 0; sample < 31; ++sample) {
    std::string header(30, '\0');
    if (sample == 0) {
      header[22] = 0;
      header[23] = 16;  // length in words: 32 bytes
      header[25] = 64;  // volume
      header[29] = 16;  // loop length in words: the whole sample
    }
    module += header;
  }
  module.push_back(1);  // song length: one pattern
  module.push_back(127);
  module += std::string(128, '\0');  // order table: pattern 0
  module += "M.K.";
  std::string pattern(1024, '\0');
  // Row 0, channel 0: sample 1, period 428 (C-2).
  pattern[0] = static_cast<char>(428 >> 8);
  pattern[1] = static_cast<char>(428 & 0xFF);
  pattern[2] = 0x10;
  module += pattern;
  for (int i = 0; i < 32; ++i) module.push_back(static_cast<char>(i < 16 ? 100 : -100));
  return module;
}

TEST(TrackerModule, ModDecodesThroughFfmpeg) {
  test::TempFolder folder;
  auto path = folder.File("tiny.mod");
  test::WriteFile(path, TinyModule());
  OpenResult opened = OpenFileStream(path);
  ASSERT_TRUE(opened) << static_cast<int>(opened.error);
  // 64 rows at speed 6 and 125 bpm: 7.68 s.
  ASSERT_TRUE(opened.stream->LengthSeconds());
  EXPECT_NEAR(*opened.stream->LengthSeconds(), 7.68, 0.05);
  std::vector<float> block(44100 * opened.stream->Format().channels);
  std::size_t frames = opened.stream->Read(block.data(), 44100);
  ASSERT_GT(frames, 0u);
  block.resize(frames * static_cast<std::size_t>(opened.stream->Format().channels));
  EXPECT_GT(test::RootMeanSquare(block), 0.01);
}

}  // namespace
}  // namespace harkwell::audio

namespace harkwell::audio {
namespace {

TEST(StreamFacts, BitrateVbrFlagAndUnits) {
  test::TempFolder folder;
  ASSERT_TRUE(test::MakeSine(folder.File("cbr.mp3"), 2.0, 44100, "-c:a libmp3lame -b:a 192k"));
  ASSERT_TRUE(test::MakeSine(folder.File("vbr.mp3"), 2.0, 44100, "-c:a libmp3lame -q:a 6"));
  ASSERT_TRUE(test::MakeSine(folder.File("pcm.wav"), 2.0, 48000, "-c:a pcm_s24le"));

  OpenResult cbr = OpenFileStream(folder.File("cbr.mp3"));
  ASSERT_TRUE(cbr);
  EXPECT_DOUBLE_EQ(cbr.stream->BitrateKbps(), 192.0);
  EXPECT_FALSE(cbr.stream->IsVariableBitrate());
  EXPECT_EQ(cbr.stream->Info().containerName, "mp3");

  OpenResult vbr = OpenFileStream(folder.File("vbr.mp3"));
  ASSERT_TRUE(vbr);
  EXPECT_TRUE(vbr.stream->IsVariableBitrate());
  EXPECT_GT(vbr.stream->BitrateKbps(), 32.0);
  EXPECT_LT(vbr.stream->BitrateKbps(), 192.0);

  OpenResult pcm = OpenFileStream(folder.File("pcm.wav"));
  ASSERT_TRUE(pcm);
  MediaStream& stream = *pcm.stream;
  EXPECT_FALSE(stream.IsVariableBitrate());
  EXPECT_NEAR(stream.BitrateKbps(), 48000 * 2 * 24 / 1000.0, 1.0);
  ChannelInfo info = stream.Info();
  EXPECT_EQ(info.bitsPerSample, 24);
  EXPECT_FALSE(info.floatSamples);
  // Bytes are the float byte count: frames x channels x 4.
  EXPECT_EQ(stream.LengthBytes(), 96000 * 2 * 4);
  EXPECT_EQ(stream.FramesToBytes(48000), 384000);
  EXPECT_EQ(stream.BytesToFrames(384007), 48000);
  EXPECT_EQ(stream.SecondsToFrames(1.5), 72000);
  EXPECT_DOUBLE_EQ(stream.FramesToSeconds(12000), 0.25);
  ASSERT_TRUE(stream.SeekBytes(8 * 1000));
  EXPECT_EQ(stream.PositionFrames(), 1000);
  ASSERT_TRUE(stream.SeekSeconds(1.25));
  EXPECT_EQ(stream.PositionBytes(), 60000 * 8);
  EXPECT_DOUBLE_EQ(stream.PositionSeconds(), 1.25);
  EXPECT_FALSE(stream.SeekSeconds(-1.0));
}

// Above 192 kHz a source plays at half (a quarter...) its rate, the first at
// or below 192 kHz: the same sound, the same length, seeks in place; the
// source's own facts stay. DSD from the corpus comes out at 176.4 kHz.
TEST(StreamFacts, RatesAbove192kHzPlayAtAHalfOrAQuarter) {
  test::TempFolder folder;
  ASSERT_TRUE(test::MakeSine(folder.File("high.wav"), 2.0, 384000, "-c:a pcm_s24le", 1000.0));
  OpenResult opened = OpenFileStream(folder.File("high.wav"));
  ASSERT_TRUE(opened);
  MediaStream& stream = *opened.stream;
  EXPECT_EQ(stream.Format().sampleRate, 192000);
  EXPECT_EQ(stream.Info().sampleRate, 384000);
  EXPECT_EQ(stream.LengthFrames(), 384000);
  const std::vector<float> all = test::DecodeAll(stream);
  EXPECT_NEAR(static_cast<double>(all.size() / 2), 384000.0, 64.0);
  EXPECT_NEAR(test::DominantFrequency(all, 2, 192000), 1000.0, 2.0);
  EXPECT_NEAR(test::RootMeanSquare(all), 0.5 / std::sqrt(2.0), 0.01);
  ASSERT_TRUE(stream.SeekSeconds(1.5));
  const std::vector<float> rest = test::DecodeAll(stream);
  EXPECT_NEAR(static_cast<double>(rest.size() / 2), 96000.0, 64.0);
  EXPECT_NEAR(test::DominantFrequency(rest, 2, 192000), 1000.0, 2.0);

  const std::filesystem::path corpus = HARKWELL_CORPORA_DIR;
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpora";
  for (const char* name : {"5644800-2ch-s01-silence.dsf", "5644800-2ch-s01-silence.dff", "dsd.wv"}) {
    SCOPED_TRACE(name);
    OpenResult dsd = OpenFileStream(corpus / name);
    ASSERT_TRUE(dsd);
    EXPECT_EQ(dsd.stream->Format().sampleRate, 176400);
    EXPECT_GT(test::DecodeAll(*dsd.stream).size(), 0u);
    EXPECT_TRUE(dsd.stream->Ended());
  }
}

}  // namespace
}  // namespace harkwell::audio
