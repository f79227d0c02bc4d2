// The echo's impulse response: the dry impulse, then repeats one delay apart,
// each `feedback` times the one before, crossing sides in stereo mode.
#include "audio/effects/echo.h"

#include <gtest/gtest.h>

#include "audio/effects/effect_parameters.h"
#include "signal_helpers.h"

namespace harkwell::audio {
namespace {

struct Tap {
  std::size_t frame;
  int channel;
  float level;
};

// Every sample of `response` is zero except the expected taps.
void ExpectTaps(const std::vector<float>& response, int channels, const std::vector<Tap>& taps) {
  std::vector<float> expected(response.size(), 0.0f);
  for (const Tap& tap : taps)
    expected[tap.frame * static_cast<std::size_t>(channels) +
             static_cast<std::size_t>(tap.channel)] = tap.level;
  for (std::size_t i = 0; i < response.size(); ++i)
    ASSERT_NEAR(response[i], expected[i], 1e-6f)
        << "frame " << i / static_cast<std::size_t>(channels) << ", channel "
        << i % static_cast<std::size_t>(channels);
}

// The delay is rounded to frames, e.g. 300 ms at 44.1 kHz gives 13230. Blocks of 333 frames force
// echoes to cross block boundaries. With 0 % feedback, every tap after the first wet one has level
// 0.
TEST(Echo, StereoImpulseResponseAlternatesSidesWithTheFeedbackRatio) {
  struct Case {
    int sampleRateHz;
    float delayMs, feedbackPercent, mixPercent;
  };
  for (const Case c :
       {Case{44100, 300, 40, 30}, Case{48000, 10, 90, 100}, Case{22050, 50, 0, 50}}) {
    SCOPED_TRACE(testing::Message() << c.delayMs << " ms, " << c.feedbackPercent << " %");
    Echo echo;
    echo.SetTableParameter(effect_parameter::kEchoDelay, c.delayMs);
    echo.SetTableParameter(effect_parameter::kEchoFeedback, c.feedbackPercent);
    echo.SetTableParameter(effect_parameter::kEchoMix, c.mixPercent);
    ASSERT_TRUE(echo.Prepare(c.sampleRateHz, 2));
    const auto delay = static_cast<std::size_t>(std::lround(c.delayMs / 1000.0 * c.sampleRateHz));
    std::vector<float> response = test::Impulse(delay * 4 + 10, 2, 0);
    test::ProcessInBlocks(echo, response, 2, 333);
    const float wet = c.mixPercent / 100.0f;
    const float feedback = c.feedbackPercent / 100.0f;
    // The dry part stays on the left at 1 − wet, and each repeat switches side.
    ExpectTaps(response, 2,
               {{0, 0, 1.0f - wet},
                {delay, 1, wet},
                {2 * delay, 0, wet * feedback},
                {3 * delay, 1, wet * feedback * feedback},
                {4 * delay, 0, wet * feedback * feedback * feedback}});
  }
}

TEST(Echo, WithoutStereoModeAndOnMonoEachChannelEchoesItself) {
  for (const int channels : {1, 2}) {
    Echo echo;
    // The taps imply a 100 ms delay (1000 frames at 10 kHz), 40 % wet and a feedback of one half:
    // 0.4, 0.2, 0.1, with 0.6 dry.
    EchoParameters record = EchoParametersFromTable(100.0f, 50.0f, 40.0f);
    record.stereo = channels == 1;  // mono keeps stereo mode on: it has no partner
    echo.SetParameters(record);
    ASSERT_TRUE(echo.Prepare(10000, channels));
    // 3005 frames leave room for the tap at frame 3000.
    std::vector<float> response = test::Impulse(3005, channels, 0);
    test::ProcessInBlocks(echo, response, channels);
    ExpectTaps(response, channels,
               {{0, 0, 0.6f}, {1000, 0, 0.4f}, {2000, 0, 0.2f}, {3000, 0, 0.1f}});
  }
}

}  // namespace
}  // namespace harkwell::audio
