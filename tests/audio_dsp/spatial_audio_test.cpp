// 3D audio over the MIT KEMAR set that libmysofa ships: where virtual
// speakers are heard, what passes untouched, and the error texts of a
// preparation that cannot succeed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "audio/effects/spatial_audio.h"

namespace harkwell::audio {
namespace {

// Frames per processing block; the onset and lag checks below count in these units.
constexpr std::size_t kBlock = SpatialAudio::kBlockFrames;

// Deterministic noise in [-0.5, 0.5).
std::vector<float> Noise(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-0.5f, 0.5f);
  std::vector<float> samples(count);
  for (auto& sample : samples) sample = value(generator);
  return samples;
}

// Sum of squares over one channel of interleaved stereo, starting at the channel index and
// stepping by two.
double ChannelEnergy(const std::vector<float>& stereo, int channel) {
  double sum = 0.0;
  for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) {
    sum += double{stereo[i]} * stereo[i];
  }
  return sum;
}

// First frame whose magnitude reaches a tenth of the channel's peak.
std::size_t Onset(const std::vector<float>& stereo, int channel) {
  float peak = 0.0f;
  for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) {
    peak = std::max(peak, std::abs(stereo[i]));
  }
  for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) {
    // i / 2 turns the interleaved index into a frame number. A silent channel has a zero peak, so
    // its first frame already qualifies.
    if (std::abs(stereo[i]) >= 0.1f * peak) return i / 2;
  }
  return stereo.size();
}

// With the listener at the origin, the expected direction is (sin a, 0, −cos a): front is −z and
// positive azimuth lies to the right. With an offset, it is the speaker at (0, 0, −1) minus the
// listener, e.g. (0, 0, −1) − (1, 0, −1) = (−1, 0, 0). When the listener coincides with the
// speaker, the expected direction is the plain azimuth one.
TEST(SpeakerDirection, FollowsAzimuthAndListenerOffset) {
  struct Case {
    float azimuth;
    Direction listener;
    Direction expected;
  };
  const float half = std::sqrt(0.5f);
  for (const Case& c : {Case{0, {0, 0, 0}, {0, 0, -1}}, Case{-45, {0, 0, 0}, {-half, 0, -half}},
                        Case{90, {0, 0, 0}, {1, 0, 0}}, Case{180, {0, 0, 0}, {0, 0, 1}},
                        Case{0, {0, 0, -1}, {0, 0, -1}},       // listener on the speaker
                        Case{0, {1, 0, -1}, {-1, 0, 0}},       // listener to the right of it
                        Case{0, {0, 1, -1}, {0, -1, 0}}}) {    // listener above it
    const Direction d = SpeakerDirection(c.azimuth, c.listener);
    EXPECT_NEAR(d.x, c.expected.x, 1e-5) << c.azimuth;
    EXPECT_NEAR(d.y, c.expected.y, 1e-5) << c.azimuth;
    EXPECT_NEAR(d.z, c.expected.z, 1e-5) << c.azimuth;
  }
}

class SpatialAudioTest : public ::testing::Test {
 protected:
  // GTEST_SKIP here skips the test body when the default data file is absent. Otherwise every test
  // starts with a prepared 44.1 kHz stereo instance.
  void SetUp() override {
    if (!std::filesystem::exists(SpatialAudio::kDefaultSofaPath)) {
      GTEST_SKIP() << "no SOFA file at " << SpatialAudio::kDefaultSofaPath << " (package libmysofa1)";
    }
    ASSERT_TRUE(spatial.Prepare(44100, 2)) << spatial.ErrorText();
  }

  // A click on one input channel, rendered in binaural mode.
  std::vector<float> RenderClick(int inputChannel, float widthDegrees, float rotationDegrees) {
    SpatialParameters parameters;
    parameters.widthDegrees = widthDegrees;
    parameters.rotationDegrees = rotationDegrees;
    spatial.SetParameters(parameters);
    // Reset clears state left by an earlier click, so each render starts from silence.
    spatial.Reset();
    std::vector<float> stereo(2 * 16 * kBlock, 0.0f);
    // A unit impulse on frame 0 of the chosen channel; the other channel stays zero.
    stereo[static_cast<std::size_t>(inputChannel)] = 1.0f;
    spatial.Process(stereo.data(), 16 * kBlock, 2);
    return stereo;
  }

  SpatialAudio spatial;
};

TEST_F(SpatialAudioTest, ASpeakerOnOneSideIsLouderAndEarlierInThatEar) {
  struct Case {
    int inputChannel;
    float width;
    float rotation;
    int nearEar;
  };
  // Width 45: the left channel sits at -45 degrees, the right at +45; a
  // rotation of +90 moves the right one to -45 (its left).
  for (const Case& c : {Case{0, 45, 0, 0}, Case{1, 45, 0, 1}, Case{1, 45, 90, 0}}) {
    // Encodes the case as channel·1000 + rotation, e.g. 1090.
    SCOPED_TRACE(c.inputChannel * 1000 + static_cast<int>(c.rotation));
    const auto stereo = RenderClick(c.inputChannel, c.width, c.rotation);
    const int farEar = 1 - c.nearEar;
    // The near ear must carry more than 3 dB more energy.
    EXPECT_GT(10.0 * std::log10(ChannelEnergy(stereo, c.nearEar) / ChannelEnergy(stereo, farEar)), 3.0);
    EXPECT_LT(Onset(stereo, c.nearEar), Onset(stereo, farEar));
    EXPECT_GE(Onset(stereo, c.nearEar), kBlock) << "the rendering lags by one block";
  }
}

// With blend 0 the stereo output must equal the input exactly. At blend 100, a one-channel buffer
// of 2000 frames must also pass through unchanged.
TEST_F(SpatialAudioTest, PassesUntouchedAtBlendZeroAndForOtherChannelCounts) {
  SpatialParameters parameters;
  parameters.blendPercent = 0.0f;
  spatial.SetParameters(parameters);
  const auto input = Noise(2 * 1000, 1);
  auto stereo = input;
  spatial.Process(stereo.data(), 1000, 2);
  EXPECT_EQ(stereo, input);

  parameters.blendPercent = 100.0f;
  spatial.SetParameters(parameters);
  auto mono = input;
  spatial.Process(mono.data(), mono.size(), 1);
  EXPECT_EQ(mono, input);
}

// The same noise goes through two instances. `spatial` runs 40 blocks in one call, while
// `switching` runs 10 binaural, 10 surround, then 20 binaural blocks, each call writing in place
// at its frame offset.
TEST_F(SpatialAudioTest, ReturningFromSurroundGivesTheBinauralRenderingAgain) {
  const auto input = Noise(2 * 40 * kBlock, 2);
  auto reference = input;
  spatial.Process(reference.data(), 40 * kBlock, 2);

  SpatialAudio switching;
  ASSERT_TRUE(switching.Prepare(44100, 2));
  auto output = input;
  SpatialParameters parameters;
  switching.Process(output.data(), 10 * kBlock, 2);
  parameters.mode = SpatialMode::Surround51;
  switching.SetParameters(parameters);
  switching.Process(output.data() + 2 * 10 * kBlock, 10 * kBlock, 2);
  // Blocks 12 to 20 skip the first two blocks after the switch and must differ from the binaural
  // reference.
  EXPECT_NE(std::vector<float>(output.begin() + 2 * 12 * kBlock, output.begin() + 2 * 20 * kBlock),
            std::vector<float>(reference.begin() + 2 * 12 * kBlock, reference.begin() + 2 * 20 * kBlock));
  parameters.mode = SpatialMode::Binaural;
  switching.SetParameters(parameters);
  switching.Process(output.data() + 2 * 20 * kBlock, 20 * kBlock, 2);
  // From two blocks after switching back, output must match the uninterrupted reference within
  // 1e-6.
  for (std::size_t i = 2 * 22 * kBlock; i < output.size(); ++i) {
    ASSERT_NEAR(output[i], reference[i], 1e-6) << i / 2;
  }
}

TEST(SpatialAudioErrors, NameWhatFailed) {
  const auto folder = std::filesystem::temp_directory_path() / "harkwell_spatial_test";
  std::filesystem::create_directories(folder);
  const std::string notSofa = (folder / "not_sofa.sofa").string();
  // A plain-text file given the SOFA extension; missing.sofa is never created.
  std::ofstream(notSofa) << "this is not an HDF5 file";
  const std::string missing = (folder / "missing.sofa").string();
  struct Case {
    std::string path;
    int sampleRate;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {missing, 44100,
       "Failed to load the HRTF set from " + missing + ". Make sure the SOFA file exists and is readable."},
      {notSofa, 44100,
       "HRTF creation failed (error 10000): the file is not a valid SOFA file (" + notSofa + ")."},
      {SpatialAudio::kDefaultSofaPath, 4000,
       "HRTF creation failed (sample rate 4000 Hz). The audio format may be unsupported."},
  };
  for (const Case& c : cases) {
    // The sample-rate case needs the real default file and is dropped when it is absent.
    if (c.path == SpatialAudio::kDefaultSofaPath && !std::filesystem::exists(c.path)) continue;
    SpatialAudio spatial(c.path);
    EXPECT_FALSE(spatial.Prepare(c.sampleRate, 2));
    EXPECT_EQ(spatial.ErrorText(), c.expected);
    EXPECT_FALSE(spatial.IsReady());
    auto stereo = Noise(2 * 500, 3);
    const auto input = stereo;
    // After a failed Prepare, Process must leave the buffer unchanged.
    spatial.Process(stereo.data(), 500, 2);
    EXPECT_EQ(stereo, input);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace harkwell::audio
