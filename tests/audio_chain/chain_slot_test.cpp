// The crossfading slot without a stream: an effect switched on while playing
// ramps in over 20 ms, one switched off ramps back to the exact dry signal and
// then reports itself silent; a fading slot can be brought back.
#include <gtest/gtest.h>

#include <vector>

#include "audio/chain/chain_slot.h"

namespace harkwell::audio {
namespace {

// An effect that silences everything, so the slot's output is the dry share.
class Silencer : public ChainEffect {
 public:
  bool Prepare(int, int) override { return true; }
  void Process(float* block, std::size_t frames, int channels) noexcept override {
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) block[i] = 0.0f;
  }
};

constexpr int kRate = 44100;
constexpr std::size_t kRampFrames = 882;  // 20 ms

// Runs `frames` stereo frames of ones through the slot in blocks of `block`.
std::vector<float> RunOnes(ChainSlot& slot, std::size_t frames, std::size_t block) {
  std::vector<float> out(frames * 2, 1.0f);
  for (std::size_t at = 0; at < frames; at += block) {
    slot.Process(out.data() + at * 2, std::min(block, frames - at), 2);
  }
  return out;
}

TEST(ChainSlot, FadesInAndOutSmoothlyWhateverTheBlockSize) {
  for (const std::size_t block : {std::size_t{1}, std::size_t{300}, std::size_t{4096}}) {
    SCOPED_TRACE(block);
    ChainSlot slot(std::make_shared<Silencer>());
    ASSERT_TRUE(slot.Prepare(kRate, 2, /*fadeIn=*/true));
    const std::vector<float> in = RunOnes(slot, 2 * kRampFrames, block);
    EXPECT_GT(in[0], 0.99f);                        // starts dry
    EXPECT_NEAR(in[kRampFrames / 2 * 2], 0.5f, 0.01f);  // halfway at half the ramp
    EXPECT_EQ(in[kRampFrames * 2], 0.0f);           // then fully the effect
    for (std::size_t f = 1; f < 2 * kRampFrames; ++f) {
      EXPECT_LE(in[f * 2], in[(f - 1) * 2]);
      EXPECT_LT(in[(f - 1) * 2] - in[f * 2], 0.002f);  // no step anywhere
    }

    slot.FadeOut();
    EXPECT_FALSE(slot.IsSilent());
    const std::vector<float> out = RunOnes(slot, 2 * kRampFrames, block);
    EXPECT_EQ(out[kRampFrames * 2 + 1], 1.0f);  // exactly dry again
    RunOnes(slot, 1, 1);                              // the next block notices
    EXPECT_TRUE(slot.IsSilent());
    EXPECT_FALSE(slot.Revive());                  // too late: it missed the sound
  }
}

TEST(ChainSlot, WithoutFadeInTheEffectRulesFromTheFirstFrameAndReviveStopsAFadeOut) {
  ChainSlot slot(std::make_shared<Silencer>());
  ASSERT_TRUE(slot.Prepare(kRate, 2, /*fadeIn=*/false));
  EXPECT_EQ(RunOnes(slot, 64, 64)[0], 0.0f);
  slot.FadeOut();
  const std::vector<float> half = RunOnes(slot, kRampFrames / 2, 64);
  EXPECT_GT(half.back(), 0.3f);
  EXPECT_TRUE(slot.Revive());
  const std::vector<float> back = RunOnes(slot, kRampFrames, 64);
  EXPECT_EQ(back.back(), 0.0f);
  EXPECT_FALSE(slot.IsSilent());
  // A block of another channel count than prepared passes untouched.
  std::vector<float> mono(16, 1.0f);
  slot.Process(mono.data(), 16, 1);
  EXPECT_EQ(mono[15], 1.0f);
}

}  // namespace
}  // namespace harkwell::audio
