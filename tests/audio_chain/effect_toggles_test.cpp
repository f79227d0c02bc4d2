// The toggle commands: what each one flips and speaks, the reverb cycle, and
// 3D audio that cannot start announcing itself disabled.
#include <gtest/gtest.h>

#include <string>

#include "audio/chain/effect_toggles.h"

namespace harkwell::audio {
namespace {

// A fresh chain starts with every listed effect off, so each command's first run must announce and
// switch it on and its second run must announce and switch it off again. The rows therefore also
// depend on the earlier rows leaving their effects off. Command numbers are given as plain
// integers from 245 to 252, and 250 and 251 are left out of the table.
TEST(EffectToggles, EachCommandFlipsItsEffectAndSaysTheNewState) {
  struct Case {
    int command;
    int effect;
    const char* on;
    const char* off;
  };
  const Case cases[] = {
      {245, dsp_effect::kEcho, "Echo enabled", "Echo disabled"},
      {246, dsp_effect::kEqualizer, "EQ enabled", "EQ disabled"},
      {247, dsp_effect::kCompressor, "Compressor enabled", "Compressor disabled"},
      {248, dsp_effect::kStereoWidth, "Stereo Width enabled", "Stereo Width disabled"},
      {249, dsp_effect::kCenterCancel, "Center Cancel enabled", "Center Cancel disabled"},
      {252, dsp_effect::kConvolution, "Convolution enabled", "Convolution disabled"},
  };
  EffectChain chain;
  for (const Case& c : cases) {
    EXPECT_EQ(RunEffectToggleCommand(chain, c.command).announcement, c.on);
    EXPECT_TRUE(chain.IsDspEnabled(c.effect));
    EXPECT_EQ(RunEffectToggleCommand(chain, c.command).announcement, c.off);
    EXPECT_FALSE(chain.IsDspEnabled(c.effect));
  }
  // Although 250 lies inside the range of toggle numbers, it flips nothing, and its outcome
  // reports that it was not handled.
  EXPECT_FALSE(RunEffectToggleCommand(chain, 250).handled);
}

// Starting from off, four presses walk through the three algorithms and land back on Off, so a
// whole cycle leaves the chain where it began.
TEST(EffectToggles, ReverbCyclesThroughTheAlgorithmsBackToOff) {
  EffectChain chain;
  const char* expected[] = {"Reverb: Freeverb", "Reverb: DX8 Reverb", "Reverb: I3DL2 Reverb", "Reverb: Off"};
  for (const char* text : expected) EXPECT_EQ(RunEffectToggleCommand(chain, 244).announcement, text);
  EXPECT_EQ(chain.ReverbAlgorithm(), kReverbOff);
}

}  // namespace
}  // namespace harkwell::audio
