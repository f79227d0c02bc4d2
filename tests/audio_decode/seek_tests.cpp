// Sample-accurate seeking: after a seek the stream must continue with exactly
// the samples a linear decode has at that frame (bit-exact: the decoders are
// deterministic once pre-roll has settled them).
#include <gtest/gtest.h>

#include "audio/decode/stream_factory.h"
#include "audio_decode/test_media.h"

namespace harkwell::audio {
namespace {

struct SeekCase {
  const char* name;
  const char* fileName;
  const char* codecArguments;
};

void PrintTo(const SeekCase& format, std::ostream* out) { *out << format.name; }

class SeekFormat : public testing::TestWithParam<SeekCase> {};

TEST_P(SeekFormat, SeekMatchesLinearDecodeSampleBySample) {
  test::TempFolder folder;
  auto path = folder.File(GetParam().fileName);
  // A chirp: no two stretches alike, so an offset of one frame shows.
  std::string source = "-f lavfi -i \"aevalsrc=0.4*sin(2*PI*(200+300*t)*t)|0.3*sin(2*PI*(900-100*t)*t):s=44100:d=6\" ";
  ASSERT_TRUE(test::RunFfmpeg(source + GetParam().codecArguments + " '" + path.string() + "'"));

  OpenResult linear = OpenFileStream(path);
  ASSERT_TRUE(linear);
  std::vector<float> reference = test::DecodeAll(*linear.stream);
  const auto totalFrames = static_cast<std::int64_t>(reference.size() / 2);
  ASSERT_GT(totalFrames, 44100 * 5);

  OpenResult seeking = OpenFileStream(path);
  ASSERT_TRUE(seeking);
  MediaStream& stream = *seeking.stream;
  constexpr std::size_t kCompareFrames = 3000;
  // 12345 frames, a target off every codec frame grid, the end region, and
  // backwards after forwards.
  const std::int64_t targets[] = {44100 * 3 + 7, 12345, 1, 0, 44100 * 2 + 576, totalFrames - 1000, 99999};
  std::vector<float> block(kCompareFrames * 2);
  for (std::int64_t target : targets) {
    SCOPED_TRACE("target " + std::to_string(target));
    ASSERT_TRUE(stream.Seek(target));
    EXPECT_EQ(stream.PositionFrames(), target);
    std::size_t expected = static_cast<std::size_t>(std::min<std::int64_t>(kCompareFrames, totalFrames - target));
    ASSERT_EQ(stream.Read(block.data(), kCompareFrames), expected);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < expected * 2; ++i) {
      if (block[i] != reference[static_cast<std::size_t>(target) * 2 + i]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(stream.PositionFrames(), target + static_cast<std::int64_t>(expected));
  }
  EXPECT_FALSE(stream.Seek(totalFrames + 1));
  EXPECT_FALSE(stream.Seek(-1));
  ASSERT_TRUE(stream.Seek(totalFrames));
  EXPECT_EQ(stream.Read(block.data(), kCompareFrames), 0u);
  EXPECT_TRUE(stream.Ended());
}

const SeekCase kSeekFormats[] = {
    {"wav", "a.wav", "-c:a pcm_s16le"},
    {"flac", "a.flac", "-c:a flac"},
    {"mp3", "a.mp3", "-c:a libmp3lame -b:a 160k"},
    {"mp3_vbr", "b.mp3", "-c:a libmp3lame -q:a 2"},
    // Perceptual noise substitution draws from a generator that a seek
    // restarts; without it AAC decodes bit-exactly after a seek too.
    {"aac_m4a", "a.m4a", "-c:a aac -b:a 128k -aac_pns 0"},
    {"vorbis", "a.ogg", "-c:a libvorbis"},
    {"opus", "a.opus", "-c:a libopus -ar 48000"},
};

INSTANTIATE_TEST_SUITE_P(Formats, SeekFormat, testing::ValuesIn(kSeekFormats),
                         [](const testing::TestParamInfo<SeekCase>& param) { return param.param.name; });

}  // namespace
}  // namespace harkwell::audio
