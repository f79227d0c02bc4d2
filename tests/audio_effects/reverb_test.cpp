// The reverbs measured from their impulse responses: RT60 (Schroeder) against
// the decay parameters, wet levels against the dB parameters, and Freeverb's
// tail staying finite and decaying at its largest room.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "audio/effects/dx8_reverb.h"
#include "audio/effects/effect_parameters.h"
#include "audio/effects/freeverb.h"
#include "audio/effects/i3dl2_reverb.h"
#include "signal_helpers.h"

namespace harkwell::audio {
namespace {

// The left channel's response to a left impulse, with the impulse itself
// (the dry path) removed.
std::vector<float> WetImpulseResponse(EffectProcessor& effect, int sampleRateHz, double seconds) {
  // The buffer holds seconds × rate frames of two interleaved channels with the impulse at left
  // frame 0; for example, 1.4 s at 44100 Hz gives 61740 frames.
  std::vector<float> samples =
      test::Impulse(static_cast<std::size_t>(seconds * sampleRateHz), 2, 0);
  test::ProcessInBlocks(effect, samples, 2);
  std::vector<float> left = test::Channel(samples, 0, 2);
  // The input was 1.0 at left frame 0 and silent after it, so taking 1.0 off that sample leaves
  // only what the effect itself added there.
  left[0] -= 1.0f;
  return left;
}

// The mean-square level over the whole signal; the level test compares two responses of equal
// length, so a difference of these levels is also a difference of total energy.
double EnergyDb(const std::vector<float>& signal) { return test::RmsDb(signal, 0, signal.size()); }

TEST(Dx8Reverb, DecayMatchesTheReverbTime) {
  struct Case {
    int sampleRateHz;
    float reverbTimeMs;
  };
  // Each case expects RT60 equal to the reverb time; the 3000 ms case, for example, records 3.8 s
  // of response and accepts 2.4 to 3.6 s.
  for (const Case c : {Case{44100, 500}, Case{48000, 1000}, Case{44100, 3000}}) {
    SCOPED_TRACE(testing::Message() << c.sampleRateHz << " Hz, " << c.reverbTimeMs << " ms");
    Dx8Reverb reverb;
    // The fourth value is the one the next test varies as the high-frequency ratio; 0.999 keeps it
    // near one so that the high band does not shorten the broadband decay.
    reverb.SetParameters({0.0f, 0.0f, c.reverbTimeMs, 0.999f});
    ASSERT_TRUE(reverb.Prepare(c.sampleRateHz, 2));
    const double seconds = c.reverbTimeMs / 1000.0;
    const std::vector<float> response =
        WetImpulseResponse(reverb, c.sampleRateHz, seconds * 1.2 + 0.2);
    EXPECT_NEAR(test::Rt60Seconds(response, c.sampleRateHz), seconds, 0.2 * seconds);
  }
}

TEST(Dx8Reverb, HighFrequencyRatioShortensOnlyTheHighFrequencyTail) {
  // A fresh 1000 ms reverb is built for each band; its response goes through a Q = 2 band-pass at
  // the chosen centre before the RT60 is measured, so only that band's decay is seen.
  auto bandRt60 = [](float ratio, double centerHz) {
    Dx8Reverb reverb;
    reverb.SetParameters({0.0f, 0.0f, 1000.0f, ratio});
    reverb.Prepare(44100, 2);
    const std::vector<float> band =
        test::BandPass(WetImpulseResponse(reverb, 44100, 1.5), 44100, centerHz, 2.0);
    return test::Rt60Seconds(band, 44100);
  };
  // With ratio 0.3 the low band still lasts about 1 s, a 10 kHz band with ratio near one also
  // lasts about 1 s, and only the 10 kHz band with ratio 0.3 must fall below 0.7 s.
  EXPECT_NEAR(bandRt60(0.3f, 200.0), 1.0, 0.2);
  EXPECT_NEAR(bandRt60(0.999f, 10000.0), 1.0, 0.2);
  EXPECT_LT(bandRt60(0.3f, 10000.0), 0.7);
}

TEST(Dx8Reverb, ShorteningTheTimeToItsMinimumSilencesTheTail) {
  Dx8Reverb reverb;
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  reverb.SetTableParameter(effect_parameter::kDx8ReverbTime, 3000.0f);
  std::vector<float> samples = test::Noise(2 * 44100, 2, 0.5f);
  // The samples are interleaved, so sample index 44100 is frame 22050.
  std::fill(samples.begin() + 44100, samples.end(), 0.0f);  // half a second of noise
  test::ProcessInBlocks(reverb, samples, 2);
  // 1 ms is the smallest time, set while the 3000 ms tail is still ringing.
  reverb.SetTableParameter(effect_parameter::kDx8ReverbTime, 1.0f);
  // Two interleaved channels, so 88200 samples make one second of silence.
  std::vector<float> tail(2 * 44100, 0.0f);
  test::ProcessInBlocks(reverb, tail, 2);
  // Frames 22050 to 44100 are the second half of that silent second; by then the tail must be
  // under −120 dB RMS.
  EXPECT_LT(test::RmsDb(test::Channel(tail, 0, 2), 22050, 44100), -120.0);
}

TEST(I3dl2Reverb, DecayMatchesTheDecayTime) {
  for (const float decaySeconds : {0.5f, 1.49f, 4.0f}) {
    SCOPED_TRACE(decaySeconds);
    I3dl2Reverb reverb;
    // The decay is set before Prepare, so Prepare has to build the reverb from the table value.
    reverb.SetTableParameter(effect_parameter::kI3dl2Decay, decaySeconds);
    ASSERT_TRUE(reverb.Prepare(44100, 2));
    const std::vector<float> response = WetImpulseResponse(reverb, 44100, decaySeconds * 1.2 + 0.2);
    // The 1.49 s case, for example, records about 1.99 s of response and accepts 1.19 to 1.79 s.
    EXPECT_NEAR(test::Rt60Seconds(response, 44100), decaySeconds, 0.2 * decaySeconds);
  }
}

// Each case measures the wet energy at a louder and a quieter value of one parameter. DX8 mix −10
// against −22 must differ by 12 dB. The I3DL2 room values differ by 2000 and must give 20 dB, so
// that parameter is in hundredths of a decibel. Freeverb mix 60 against 30 must give 6.0206 dB,
// which is 20·log10(2): the wet gain is linear in the percent.
TEST(Reverbs, WetLevelFollowsTheDecibelParameters) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<EffectProcessor>()> make;
    int id;
    float louder, quieter;
    double expectedDb;
  };
  const Case cases[] = {
      {"dx8 mix", [] { return std::make_unique<Dx8Reverb>(); }, effect_parameter::kDx8ReverbMix,
       -10.0f, -22.0f, 12.0},
      {"i3dl2 room", [] { return std::make_unique<I3dl2Reverb>(); }, effect_parameter::kI3dl2Room,
       -1000.0f, -3000.0f, 20.0},
      {"freeverb mix", [] { return std::make_unique<Freeverb>(); }, effect_parameter::kReverbMix,
       60.0f, 30.0f, 6.0206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double levels[2];
    const float values[2] = {c.louder, c.quieter};
    for (int i = 0; i < 2; ++i) {
      // A new effect for each value, so no tail from the first measurement leaks into the second.
      auto reverb = c.make();
      reverb->SetTableParameter(c.id, values[i]);
      ASSERT_TRUE(reverb->Prepare(44100, 2));
      std::vector<float> response = WetImpulseResponse(*reverb, 44100, 1.0);
      response[0] = 0.0f;  // Freeverb's dry gain moves with its mix too
      levels[i] = EnergyDb(response);
    }
    // The difference may be off by at most 0.1 dB.
    EXPECT_NEAR(levels[0] - levels[1], c.expectedDb, 0.1);
  }
}

TEST(Freeverb, LargestRoomTailStaysFiniteAndDecays) {
  Freeverb reverb;
  reverb.SetParameters({0.0f, 3.0f, 1.0f, 0.0f, 1.0f, kFreeverbModeNormal});
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  // Twelve seconds of full-scale stereo noise.
  std::vector<float> samples = test::Noise(44100 * 12, 2, 1.0f);
  std::fill(samples.begin() + 2 * 44100, samples.end(), 0.0f);  // one second of noise
  test::ProcessInBlocks(reverb, samples, 2);
  // The ASSERT stops at the first NaN or infinity, so the level checks below never run on a
  // response that blew up.
  for (const float sample : samples) ASSERT_TRUE(std::isfinite(sample));
  const std::vector<float> left = test::Channel(samples, 0, 2);
  // Frames 44100 to 88200 are the first second after the noise stops; the last second is 11 to 12
  // s.
  const double firstSecondOfTail = test::RmsDb(left, 44100, 2 * 44100);
  const double lastSecond = test::RmsDb(left, 11 * 44100, 12 * 44100);
  // A peak under 20 dB means no sample above 10.
  EXPECT_LT(test::PeakDb(left, 0, left.size()), 20.0);
  // Feedback 0.98 per comb pass: about 5 dB per second at the largest room.
  EXPECT_LT(lastSecond, firstSecondOfTail - 30.0);
}

TEST(Freeverb, FreezeHoldsTheTailAndShutsOutNewInput) {
  Freeverb reverb;
  // The same record is reused below with only its mode changed, so every other value stays as it
  // was while recording.
  FreeverbParameters record{0.0f, 1.0f, 0.5f, 0.5f, 1.0f, kFreeverbModeNormal};
  reverb.SetParameters(record);
  ASSERT_TRUE(reverb.Prepare(44100, 2));
  // One second of noise at half scale fills the tail before the freeze.
  std::vector<float> noise = test::Noise(44100, 2, 0.5f);
  test::ProcessInBlocks(reverb, noise, 2);
  record.mode = kFreeverbModeFreeze;
  reverb.SetParameters(record);
  // Three seconds of loud input while frozen: the held tail neither grows nor dies.
  std::vector<float> held = test::Noise(3 * 44100, 2, 1.0f, 11);
  test::ProcessInBlocks(reverb, held, 2);
  const std::vector<float> left = test::Channel(held, 0, 2);
  // The reference is the output's second half of that pre-freeze second, frames 22050 to 44100.
  const double beforeFreezeDb = test::RmsDb(test::Channel(noise, 0, 2), 22050, 44100);
  // The held tail's first half second must stay within 3 dB of the level just before the freeze.
  EXPECT_NEAR(test::RmsDb(left, 0, 22050), beforeFreezeDb, 3.0);
  // The last second of the frozen run must match 0.1 to 0.5 s within 1 dB; the first 0.1 s is left
  // out of the reference.
  EXPECT_NEAR(test::RmsDb(left, 2 * 44100, 3 * 44100), test::RmsDb(left, 4410, 22050), 1.0);
}

TEST(Reverbs, MonoStreamsGetAReverbToo) {
  // Fresh effects for each channel count. The impulse goes into the last channel, which is channel
  // 0 for mono and channel 2 for three channels.
  for (const int channels : {1, 3}) {
    Dx8Reverb dx8;
    I3dl2Reverb i3dl2;
    Freeverb freeverb;
    for (EffectProcessor* reverb :
         std::initializer_list<EffectProcessor*>{&dx8, &i3dl2, &freeverb}) {
      ASSERT_TRUE(reverb->Prepare(44100, channels));
      std::vector<float> samples = test::Impulse(44100, channels, channels - 1);
      test::ProcessInBlocks(*reverb, samples, channels);
      const std::vector<float> last = test::Channel(samples, channels - 1, channels);
      // From 0.1 s to 1 s that channel must still carry sound above −80 dB, so a reverb tail
      // reached it.
      EXPECT_GT(test::RmsDb(last, 4410, 44100), -80.0) << channels << " channels";
    }
  }
}

}  // namespace
}  // namespace harkwell::audio
