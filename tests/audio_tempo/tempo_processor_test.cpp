// Behaviour of the three tempo processors on generated signals: pitch
// accuracy, output durations, smoothness, seeking, ends, limits and the
// module's choice of algorithm.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <atomic>

#include "audio/tempo/signalsmith_processor.h"
#include "audio/tempo/soundtouch_processor.h"
#include "audio/tempo/speedy_processor.h"
#include "audio/tempo/tempo_processor.h"
#include "audio_tempo/memory_stream.h"
#include "audio_tempo/signal_analysis.h"

namespace harkwell::audio {
namespace {

using testing::Drain;
using testing::MemoryStream;

// Sample rate of every generated signal and MemoryStream in this file, so seconds become frames by
// multiplying by it: 4 s is 176400 frames.
constexpr int kRate = 44100;

// Each algorithm gets default settings except Speedy. The SoundTouch case, and any enum value the
// switch does not list, reaches the return after the switch, so every path returns a processor.
std::unique_ptr<TempoProcessor> MakeProcessor(TempoAlgorithm algorithm) {
  switch (algorithm) {
    case TempoAlgorithm::Speedy: {
      SpeedySettings settings;
      settings.nonlinearSpeedup = false;  // a plain tone has no pauses anyway
      return std::make_unique<SpeedyProcessor>(settings);
    }
    case TempoAlgorithm::Signalsmith:
      return std::make_unique<SignalsmithProcessor>(SignalsmithSettings{});
    case TempoAlgorithm::SoundTouch:
      break;
  }
  return std::make_unique<SoundTouchProcessor>(SoundTouchSettings{});
}

// Tempo and pitch are set before Open so the processor starts with them. The tempo is a percentage
// change (0 keeps speed, 100 doubles it) and the pitch is in semitones. A failed Open only records
// a test failure; the unopened processor is still returned.
std::unique_ptr<TempoProcessor> OpenOver(TempoAlgorithm algorithm, std::vector<float> samples,
                                         int channels, float tempo = 0.0f, float pitch = 0.0f) {
  auto processor = MakeProcessor(algorithm);
  processor->SetTempo(tempo);
  processor->SetPitch(pitch);
  std::unique_ptr<DecodingStream> source =
      std::make_unique<MemoryStream>(std::move(samples), kRate, channels);
  // Open takes the stream by reference; on success it takes ownership and leaves the caller's
  // pointer null, as the setters test checks.
  EXPECT_TRUE(processor->Open(source));
  return processor;
}

// Gives each instantiation of the parameterised suite a readable name instead of an index.
std::string AlgorithmName(const ::testing::TestParamInfo<TempoAlgorithm>& info) {
  switch (info.param) {
    case TempoAlgorithm::Speedy: return "Speedy";
    case TempoAlgorithm::Signalsmith: return "Signalsmith";
    case TempoAlgorithm::SoundTouch: break;
  }
  return "SoundTouch";
}

class EveryAlgorithm : public ::testing::TestWithParam<TempoAlgorithm> {};

// Every TEST_P on EveryAlgorithm runs once for each of the three algorithms.
INSTANTIATE_TEST_SUITE_P(Tempo, EveryAlgorithm,
                         ::testing::Values(TempoAlgorithm::SoundTouch, TempoAlgorithm::Speedy,
                                           TempoAlgorithm::Signalsmith),
                         AlgorithmName);

TEST_P(EveryAlgorithm, PitchShiftLandsOnTheTransposedFrequency) {
  // The stereo case matters for Speedy: interleaved stereo through one sonic
  // stream comes out at the wrong pitch.
  constexpr double kToneHz = 440.0;
  // Shifts both ways by a minor third and by an octave, so resampling up and down are both
  // covered.
  for (const float semitones : {3.0f, -3.0f, 12.0f, -12.0f}) {
    auto processor = OpenOver(GetParam(), testing::Sine(kToneHz, 2.0, kRate, 2), 2, 0.0f, semitones);
    const std::vector<float> output = Drain(*processor, 1000, 10 * kRate);
    const std::size_t frames = output.size() / 2;
    // For +3 semitones, 440 × 2^(3/12) ≈ 523.25 Hz; for -12, exactly 220 Hz.
    const double expected = kToneHz * std::pow(2.0, semitones / 12.0);
    for (int channel = 0; channel < 2; ++channel) {
      // Measured over the middle 60% of the output so onset and tail transients do not pull the
      // estimate.
      const double measured =
          testing::MeasureFrequency(output, 2, channel, kRate, frames / 5, frames * 4 / 5);
      const double cents = testing::Cents(measured, expected);
      if (GetParam() == TempoAlgorithm::Speedy) {
        // sonic's transposer is an interpolating resampler: the least exact of
        // the three, so what it reaches is worth seeing in the log.
        std::printf("Speedy pitch %+g semitones, channel %d: %+.2f cents\n", semitones, channel,
                    cents);
      }
      // Both channels are checked separately, since a stereo mix-up can shift one channel's pitch.
      EXPECT_LT(std::abs(cents), 5.0) << semitones << " semitones, channel " << channel;
    }
  }
}

TEST_P(EveryAlgorithm, TempoGivesTheExpectedDuration) {
  constexpr double kSeconds = 4.0;
  // Covers the slowest and two fast settings: quarter, double and triple speed.
  for (const float tempo : {-75.0f, 100.0f, 200.0f}) {
    auto processor = OpenOver(GetParam(), testing::Sine(330.0, kSeconds, kRate, 2), 2, tempo);
    const std::vector<float> output = Drain(*processor, 777, 40 * kRate);
    // Speed is (tempo + 100) / 100. At -75 the speed is 0.25, so 4 s gives 4 × 44100 / 0.25 =
    // 705600 frames; at 200 the speed is 3, giving 58800 frames. Tolerance is 1%.
    const double expectedFrames = kSeconds * kRate / ((tempo + 100.0) / 100.0);
    const double frames = static_cast<double>(output.size() / 2);
    EXPECT_NEAR(frames, expectedFrames, expectedFrames * 0.01) << "tempo " << tempo;
    EXPECT_TRUE(processor->Ended());
    // A further Read after draining must return zero frames rather than restarting or repeating
    // the tail.
    float scratch[64];
    EXPECT_EQ(processor->Read(scratch, 32), 0u) << "an ended processor stays ended";
  }
}

TEST_P(EveryAlgorithm, TempoChangeKeepsASineSmooth) {
  const std::vector<float> input = testing::Sine(440.0, 3.0, kRate, 1);
  // The input's own largest sample-to-sample jump is the reference: the output may exceed it by
  // only 5%. A splice that breaks the waveform shows up as a larger jump.
  const float ownStep = testing::LargestStep(input, 1, 0, 0, input.size());
  for (const float tempo : {-75.0f, 100.0f, 200.0f}) {
    auto processor = OpenOver(GetParam(), input, 1, tempo);
    const std::vector<float> output = Drain(*processor, 512, 20 * kRate);
    // Skip the edges: the start may fade in and the end fades to the padding.
    const std::size_t margin = 4096;
    ASSERT_GT(output.size(), 2 * margin);
    const float step = testing::LargestStep(output, 1, 0, margin, output.size() - margin);
    EXPECT_LE(step, ownStep * 1.05f) << "tempo " << tempo;
  }
}

// Checks loudness, not pitch: the output's RMS over its middle 60% must stay within 1.5 dB of the
// input's. For example, an output 10% quieter gives 20·log10(0.9) ≈ -0.92 dB, which passes.
TEST_P(EveryAlgorithm, LevelOfAChordIsKept) {
  // Five partials a few semitones apart: transposing down packs their bin
  // regions together, stretching changes how blocks overlap.
  std::vector<float> input(static_cast<std::size_t>(2.5 * kRate) * 2, 0.0f);
  for (const double hz : {262.0, 330.0, 392.0, 523.0, 659.0}) {
    const std::vector<float> tone = testing::Sine(hz, 2.5, kRate, 2, 0.12f);
    // Each partial is added sample by sample into the shared buffer, so the mix peaks at five
    // times 0.12.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] += tone[i];
  }
  auto rms = [](const std::vector<float>& samples) {
    double sum = 0.0;
    const std::size_t from = samples.size() / 5;
    const std::size_t to = samples.size() * 4 / 5;
    for (std::size_t i = from; i < to; ++i) sum += samples[i] * samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  };
  // Half speed, double speed, and a fifth down and up at unchanged tempo.
  for (const auto& [tempo, pitch] : {std::pair{-50.0f, 0.0f}, std::pair{100.0f, 0.0f},
                                     std::pair{0.0f, -7.0f}, std::pair{0.0f, 7.0f}}) {
    auto processor = OpenOver(GetParam(), input, 2, tempo, pitch);
    const std::vector<float> output = Drain(*processor, 1000, 20 * kRate);
    EXPECT_NEAR(20.0 * std::log10(rms(output) / rms(input)), 0.0, 1.5)
        << "tempo " << tempo << ", pitch " << pitch;
  }
}

TEST_P(EveryAlgorithm, SeekRepositionsAndRestartsCleanly) {
  const std::vector<float> input = testing::Sine(440.0, 5.0, kRate, 2);
  // Tempo 50 means speed 1.5. The first read makes the processor hold buffered output before the
  // seeks.
  auto processor = OpenOver(GetParam(), input, 2, 50.0f);
  std::vector<float> chunk(4096 * 2);
  ASSERT_EQ(processor->Read(chunk.data(), 4096), 4096u);

  // Seeks forward, backward and near the end, all in source seconds.
  for (const double target : {3.25, 0.5, 4.0}) {
    ASSERT_TRUE(processor->Seek(target));
    EXPECT_DOUBLE_EQ(processor->GetPosition(), target);
    // The source may have been read ahead of the target, so only a lower bound on its frame
    // position is required.
    EXPECT_GE(processor->SourceChannel()->PositionFrames(),
              static_cast<std::int64_t>(target * kRate));
    ASSERT_EQ(processor->Read(chunk.data(), 4096), 4096u);
    // The new output starts from silence and is the tone again at once.
    EXPECT_LT(std::abs(chunk[0]), 0.05f);
    EXPECT_GT(testing::LargestStep(chunk, 2, 0, 0, 4096), 0.005f);
  }
  EXPECT_TRUE(processor->Seek(1e9)) << "beyond the end is clamped to the length";
  EXPECT_DOUBLE_EQ(processor->GetPosition(), 5.0);
  // After the clamped seek, less than 2048 stereo frames may remain.
  const std::vector<float> rest = Drain(*processor, 1024, 10 * kRate);
  EXPECT_LT(rest.size(), 2u * 2048u);
  EXPECT_TRUE(processor->Ended());
  EXPECT_TRUE(processor->Seek(0.0)) << "a seek leaves the ended state";
  EXPECT_FALSE(processor->Ended());
  // A NaN target is rejected.
  EXPECT_FALSE(processor->Seek(std::nan("")));
}

TEST_P(EveryAlgorithm, PositionFollowsWhatWasDelivered) {
  // Speed 2, over an 8 s source.
  auto processor = OpenOver(GetParam(), testing::Sine(440.0, 8.0, kRate, 2), 2, 100.0f);
  EXPECT_DOUBLE_EQ(processor->GetLength(), 8.0);
  EXPECT_DOUBLE_EQ(processor->GetPosition(), 0.0);
  std::vector<float> chunk(kRate * 2);
  ASSERT_EQ(processor->Read(chunk.data(), kRate), static_cast<std::size_t>(kRate));
  // One second of output at double speed covers two seconds of the source.
  EXPECT_NEAR(processor->GetPosition(), 2.0, 0.15);
  Drain(*processor, 4096, 20 * kRate);
  // Once everything is drained, the position reaches the full length within 10 ms.
  EXPECT_NEAR(processor->GetPosition(), 8.0, 0.01);
}

TEST_P(EveryAlgorithm, SettersBeforeOpenAreAppliedAndBadValuesIgnored) {
  auto processor = MakeProcessor(GetParam());
  processor->SetTempo(100.0f);
  processor->SetPitch(-2.0f);
  // The NaN and infinite values and the zero rate must be ignored, leaving 100 %, -2 semitones and
  // rate 1.
  processor->SetTempo(std::nanf(""));
  processor->SetPitch(INFINITY);
  processor->SetRate(0.0f);
  EXPECT_FLOAT_EQ(processor->GetTempo(), 100.0f);
  EXPECT_FLOAT_EQ(processor->GetPitch(), -2.0f);
  EXPECT_FLOAT_EQ(processor->GetRate(), 1.0f);
  // An unopened processor reports zero position and length, refuses seeks and reads nothing.
  EXPECT_FALSE(processor->IsOpen());
  EXPECT_DOUBLE_EQ(processor->GetPosition(), 0.0);
  EXPECT_DOUBLE_EQ(processor->GetLength(), 0.0);
  EXPECT_FALSE(processor->Seek(1.0));
  float scratch[8];
  EXPECT_EQ(processor->Read(scratch, 4), 0u);

  std::unique_ptr<DecodingStream> source =
      std::make_unique<MemoryStream>(testing::Sine(440.0, 2.0, kRate, 1), kRate, 1);
  ASSERT_TRUE(processor->Open(source));
  EXPECT_EQ(source, nullptr) << "the processor owns the source";
  // The tempo set before Open is in force: 100 % gives speed 2.
  EXPECT_DOUBLE_EQ(processor->PlaybackSpeed(), 2.0);
  const std::vector<float> output = Drain(*processor, 1000, 10 * kRate);
  // The source is mono, so sample count equals frame count: 2 s at speed 2 is about 44100.
  EXPECT_NEAR(static_cast<double>(output.size()), kRate, kRate * 0.01);
  processor->Close();
  EXPECT_FALSE(processor->IsOpen());
  // Close drops the source it owned.
  EXPECT_EQ(processor->SourceChannel(), nullptr);
}

TEST_P(EveryAlgorithm, UnreadableSourceIsRefusedAndStaysWithTheCaller) {
  // A zero or negative rate, or zero channels, must be refused.
  for (const auto& [rate, channels] : {std::pair{0, 2}, std::pair{kRate, 0}, std::pair{-1, 1}}) {
    auto processor = MakeProcessor(GetParam());
    std::unique_ptr<DecodingStream> source =
        std::make_unique<MemoryStream>(std::vector<float>{}, rate, channels);
    EXPECT_FALSE(processor->Open(source)) << rate << " Hz, " << channels << " channels";
    // On refusal the stream stays with the caller so it can be handed to another processor, as the
    // module fallback test does.
    EXPECT_NE(source, nullptr);
    EXPECT_FALSE(processor->IsOpen());
  }
}

// Zero, one and 300 frames of a constant, at speed 1.3 and +2 semitones.
TEST_P(EveryAlgorithm, EmptyAndTinySourcesEndCleanly) {
  for (const std::size_t frames : {std::size_t{0}, std::size_t{1}, std::size_t{300}}) {
    auto processor = OpenOver(GetParam(), std::vector<float>(frames * 2, 0.25f), 2, 30.0f, 2.0f);
    const std::vector<float> output = Drain(*processor, 256, 10 * kRate);
    // At speed 1.3 the output should be shorter than the input; the 64-frame margin allows for
    // padding from the processors.
    EXPECT_LE(output.size() / 2, frames + 64) << frames << " frames";
    EXPECT_TRUE(processor->Ended()) << frames << " frames";
  }
}

TEST_P(EveryAlgorithm, PitchAndTempoChangeWhilePlaying) {
  auto processor = OpenOver(GetParam(), testing::Sine(440.0, 4.0, kRate, 2), 2);
  // Half a second of stereo output.
  std::vector<float> chunk(kRate / 2 * 2);
  ASSERT_EQ(processor->Read(chunk.data(), kRate / 2), static_cast<std::size_t>(kRate / 2));
  processor->SetPitch(5.0f);
  // Speed becomes 1.25, pitch +5 semitones.
  processor->SetTempo(25.0f);
  // Let the change settle, then measure a second of the new output.
  ASSERT_EQ(processor->Read(chunk.data(), kRate / 4), static_cast<std::size_t>(kRate / 4));
  std::vector<float> after(kRate * 2);
  ASSERT_EQ(processor->Read(after.data(), kRate), static_cast<std::size_t>(kRate));
  const double measured = testing::MeasureFrequency(after, 2, 0, kRate, 0, kRate);
  // The target is 440 × 2^(5/12) ≈ 587.3 Hz, with a looser 10-cent bound because the change just
  // happened.
  EXPECT_LT(std::abs(testing::Cents(measured, 440.0 * std::pow(2.0, 5.0 / 12.0))), 10.0);
  const std::vector<float> rest = Drain(*processor, 1000, 10 * kRate);
  const double totalSeconds =
      0.75 + 1.0 + static_cast<double>(rest.size() / 2) / kRate;
  // About half a second at speed 1, the rest (3.5 s of source) at 1.25.
  EXPECT_NEAR(totalSeconds, 0.5 + 3.5 / 1.25, 0.1);
}

// One thread pulls audio while the test thread changes tempo and pitch and seeks. It passes if
// nothing crashes or hangs, the position never goes negative, and audio kept flowing.
TEST_P(EveryAlgorithm, UiCallsDuringPlaybackAreSerialisedWithThePull) {
  auto processor = OpenOver(GetParam(), testing::Sine(440.0, 3.0, kRate, 2), 2);
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> pulled{0};
  std::thread audioThread([&] {
    std::vector<float> chunk(512 * 2);
    while (!stop.load()) {
      pulled += processor->Read(chunk.data(), 512);
      // Seeking back to the start when ended keeps the pull loop producing audio for the whole
      // test.
      if (processor->Ended()) processor->Seek(0.0);
    }
  });
  for (int i = 0; i < 60; ++i) {
    // Cycles tempo across -75 to 174: for i = 3, (111 % 250) - 75 = 36.
    processor->SetTempo(static_cast<float>((i * 37) % 250 - 75));
    processor->SetPitch(static_cast<float>(i % 13 - 6));
    // Targets go up to 5.5 s, past the 3 s source, which Seek clamps.
    if (i % 5 == 0) processor->Seek(0.1 * i);
    EXPECT_GE(processor->GetPosition(), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The thread is joined before Close so Close never races a Read.
  stop = true;
  audioThread.join();
  EXPECT_GT(pulled.load(), 0u);
  processor->Close();
}

// A 17-channel source must be refused by SoundTouch and left with the caller.
TEST(SoundTouchProcessor, TooManyChannelsFailOpenSoTheOpenerCanReport) {
  SoundTouchProcessor processor{SoundTouchSettings{}};
  std::unique_ptr<DecodingStream> source =
      std::make_unique<MemoryStream>(std::vector<float>(17 * 100, 0.0f), kRate, 17);
  EXPECT_FALSE(processor.Open(source));
  EXPECT_NE(source, nullptr);
}

TEST(SoundTouchProcessor, EverySettingCombinationStillKeepsTime) {
  struct Case {
    SoundTouchSettings settings;
    const char* name;
  };
  SoundTouchSettings automatic;
  // Zero sequence, seek-window and overlap lengths.
  automatic.sequenceMs = 0;
  automatic.seekWindowMs = 0;
  automatic.overlapMs = 0;
  SoundTouchSettings quick;
  quick.quickAlgorithm = true;
  quick.antiAliasFilter = false;
  quick.aaFilterLength = 128;
  SoundTouchSettings outOfRange;
  // A filter length of 3 and a negative sequence length.
  outOfRange.aaFilterLength = 3;
  outOfRange.sequenceMs = -5;
  for (const Case& c : {Case{automatic, "automatic"}, Case{quick, "quick, no filter"},
                        Case{outOfRange, "out of range"}}) {
    SoundTouchProcessor processor{c.settings};
    processor.SetTempo(50.0f);
    processor.SetPitch(3.0f);
    std::unique_ptr<DecodingStream> source =
        std::make_unique<MemoryStream>(testing::Sine(440.0, 3.0, kRate, 1), kRate, 1);
    ASSERT_TRUE(processor.Open(source)) << c.name;
    const std::vector<float> output = Drain(processor, 1000, 10 * kRate);
    // Tempo 50 turns 3 s of mono into 2 s, so 88200 samples.
    EXPECT_NEAR(static_cast<double>(output.size()), 2.0 * kRate, 2.0 * kRate * 0.01) << c.name;
    const double cents = testing::Cents(
        testing::MeasureFrequency(output, 1, 0, kRate, output.size() / 5, output.size() * 4 / 5),
        440.0 * std::pow(2.0, 0.25));
    EXPECT_LT(std::abs(cents), 5.0) << c.name;
  }
}

// Pitch steps that cross zero semitones must not click: the largest step of each block, including
// the join, stays near that of a clean sine.
TEST(SoundTouchProcessor, PreventClickKeepsPitchChangesAcrossZeroSmooth) {
  SoundTouchSettings settings;
  settings.preventClick = true;
  SoundTouchProcessor processor{settings};
  std::unique_ptr<DecodingStream> source =
      std::make_unique<MemoryStream>(testing::Sine(440.0, 4.0, kRate, 1), kRate, 1);
  ASSERT_TRUE(processor.Open(source));
  std::vector<float> output(kRate / 2);
  ASSERT_EQ(processor.Read(output.data(), output.size()), output.size());
  float previousSemitones = 0.0f;
  for (const float semitones : {5.0f, 0.0f, -3.0f, 4.0f}) {
    processor.SetPitch(semitones);
    // Include the last frame before the change: the join must be smooth too.
    std::vector<float> after(kRate / 2 + 1);
    // The join sample lets LargestStep see the jump at the moment of the change.
    after[0] = output.back();
    ASSERT_EQ(processor.Read(after.data() + 1, kRate / 2), static_cast<std::size_t>(kRate / 2));
    // The higher of the old and new pitch sets the bound, because the block spans both.
    const double highestHz = 440.0 * std::pow(2.0, std::max(semitones, previousSemitones) / 12.0);
    // A sine of amplitude 0.5 at f Hz moves at most 2π·f·0.5/rate per sample. At 5 semitones, f ≈
    // 587.3 Hz, giving ≈ 0.0418, and 1.2× allows ≈ 0.0502.
    const double ownStep = 2.0 * std::numbers::pi * highestHz * 0.5 / kRate;
    EXPECT_LE(testing::LargestStep(after, 1, 0, 0, after.size()), ownStep * 1.2)
        << previousSemitones << " to " << semitones << " semitones";
    // Keeps this block so its last sample joins the next one.
    output.assign(after.begin() + 1, after.end());
    previousSemitones = semitones;
  }
  const std::vector<float> rest = Drain(processor, 1000, 10 * kRate);
  // Four half-second blocks after the first half second make 2.5 s; at tempo 0 the rest should
  // bring it to 4 s.
  EXPECT_NEAR(2.5 + static_cast<double>(rest.size()) / kRate, 4.0, 0.05) << "still keeps time";
}

TEST(SoundTouchProcessor, RateChangesTempoAndPitchTogether) {
  SoundTouchProcessor processor{SoundTouchSettings{}};
  // Rate 1.5 speeds up and raises pitch by the same ratio: 3 s becomes 2 s and 400 Hz becomes 600
  // Hz.
  processor.SetRate(1.5f);
  std::unique_ptr<DecodingStream> source =
      std::make_unique<MemoryStream>(testing::Sine(400.0, 3.0, kRate, 1), kRate, 1);
  ASSERT_TRUE(processor.Open(source));
  const std::vector<float> output = Drain(processor, 1000, 10 * kRate);
  EXPECT_NEAR(static_cast<double>(output.size()), 2.0 * kRate, 2.0 * kRate * 0.01);
  const double measured =
      testing::MeasureFrequency(output, 1, 0, kRate, output.size() / 5, output.size() * 4 / 5);
  EXPECT_NEAR(measured, 600.0, 1.0);
}

// Speed is (1 + tempo / 100) × rate, then limited per algorithm. -95 % gives 0.05, but Speedy and
// Signalsmith report 0.1. Speedy at 600 % would be 7 and reports 6. Signalsmith at 1200 % would be
// 13 and reports 10. SoundTouch at -100 % reports 0.05 instead of 0.
TEST(TempoLimits, SpeedOfEachAlgorithm) {
  struct Case {
    TempoAlgorithm algorithm;
    float tempoPercent;
    float rate;
    double speed;
  };
  const Case cases[] = {
      {TempoAlgorithm::Speedy, 100.0f, 1.0f, 2.0},
      {TempoAlgorithm::Speedy, -95.0f, 1.0f, 0.1},
      {TempoAlgorithm::Speedy, 600.0f, 1.0f, 6.0},
      {TempoAlgorithm::Speedy, 50.0f, 2.0f, 3.0},
      {TempoAlgorithm::Signalsmith, 100.0f, 1.0f, 2.0},
      {TempoAlgorithm::Signalsmith, -95.0f, 1.0f, 0.1},
      {TempoAlgorithm::Signalsmith, 1200.0f, 1.0f, 10.0},
      {TempoAlgorithm::SoundTouch, -100.0f, 1.0f, 0.05},
      {TempoAlgorithm::SoundTouch, 100.0f, 1.5f, 3.0},
  };
  for (const Case& c : cases) {
    auto processor = MakeProcessor(c.algorithm);
    processor->SetTempo(c.tempoPercent);
    processor->SetRate(c.rate);
    EXPECT_NEAR(processor->PlaybackSpeed(), c.speed, 1e-6)
        << static_cast<int>(c.algorithm) << " at " << c.tempoPercent << " %";
  }
}

// Signalsmith reads 1024 source frames per pull and delivers 1024 / speed. Tempo 100 gives 512 and
// -75 gives 4096. -99 would give 102400, but gives 10240 because the speed stops at 0.1. Speedy
// reads 2048 at a time without a fixed output size, so 3000 frames are requested.
TEST(TempoLimits, FramesPerPull) {
  struct Case {
    TempoAlgorithm algorithm;
    float tempoPercent;
    std::size_t sourceFramesPerPull;
    std::size_t outputFramesPerPull;  // 0: not fixed by the algorithm
  };
  const Case cases[] = {
      {TempoAlgorithm::Signalsmith, 100.0f, 1024, 512},
      {TempoAlgorithm::Signalsmith, -75.0f, 1024, 4096},
      {TempoAlgorithm::Signalsmith, -99.0f, 1024, 10240},
      {TempoAlgorithm::Signalsmith, 0.0f, 1024, 1024},
      {TempoAlgorithm::Speedy, 0.0f, 2048, 0},
      {TempoAlgorithm::Speedy, 100.0f, 2048, 0},
  };
  for (const Case& c : cases) {
    auto processor = MakeProcessor(c.algorithm);
    processor->SetTempo(c.tempoPercent);
    auto stream = std::make_unique<MemoryStream>(testing::Sine(440.0, 4.0, kRate, 2), kRate, 2);
    // The raw pointer is taken before ownership moves into the processor. It stays valid while the
    // processor holds the stream, which lets the test inspect readSizes.
    MemoryStream* observed = stream.get();
    std::unique_ptr<DecodingStream> source = std::move(stream);
    ASSERT_TRUE(processor->Open(source));
    // Reads made during Open are not counted.
    const std::size_t readsAfterOpen = observed->readSizes.size();
    // Room for the largest pull, 10240 stereo frames.
    std::vector<float> chunk(2 * 30000);
    for (int pull = 1; pull <= 3; ++pull) {
      const std::size_t wanted = c.outputFramesPerPull != 0 ? c.outputFramesPerPull : 3000;
      ASSERT_EQ(processor->Read(chunk.data(), wanted), wanted);
      if (c.outputFramesPerPull != 0) {
        // Exactly one source read per pull's worth of output.
        EXPECT_EQ(observed->readSizes.size(), readsAfterOpen + static_cast<std::size_t>(pull))
            << "tempo " << c.tempoPercent;
      }
    }
    for (std::size_t i = readsAfterOpen; i < observed->readSizes.size(); ++i) {
      EXPECT_EQ(observed->readSizes[i], c.sourceFramesPerPull) << "tempo " << c.tempoPercent;
    }
  }
}

TEST(TempoModule, SelectCreateAndDestroy) {
  struct Case {
    int selected;
    TempoAlgorithm created;
  };
  // 0, 1 and 2 pick SoundTouch, Speedy and Signalsmith; out-of-range 3 and -1 give SoundTouch.
  for (const Case& c : {Case{0, TempoAlgorithm::SoundTouch}, Case{1, TempoAlgorithm::Speedy},
                        Case{2, TempoAlgorithm::Signalsmith}, Case{3, TempoAlgorithm::SoundTouch},
                        Case{-1, TempoAlgorithm::SoundTouch}}) {
    SelectTempoAlgorithm(c.selected);
    // Destroying first makes the next CurrentTempoProcessor create a processor under the new
    // selection.
    DestroyTempoProcessor();
    EXPECT_FALSE(HasTempoProcessor());
    TempoProcessor& processor = CurrentTempoProcessor();
    EXPECT_EQ(processor.AlgorithmId(), c.created) << "selected " << c.selected;
    EXPECT_EQ(&CurrentTempoProcessor(), &processor) << "one current processor";
  }
  DestroyTempoProcessor();
  // A second destroy with nothing current is harmless.
  DestroyTempoProcessor();
  EXPECT_FALSE(HasTempoProcessor());
}

TEST(TempoModule, FailedOpenFallsBackToSoundTouchWithTheSameSource) {
  // What the opener does when an algorithm cannot take a file.
  SelectTempoAlgorithm(2);
  DestroyTempoProcessor();
  std::unique_ptr<DecodingStream> source =
      std::make_unique<MemoryStream>(std::vector<float>{}, kRate, 0);
  EXPECT_FALSE(CurrentTempoProcessor().Open(source));
  // The refused stream must still be with the caller.
  ASSERT_NE(source, nullptr);
  SelectTempoAlgorithm(0);
  DestroyTempoProcessor();
  // A playable stream replaces the refused one before retrying with SoundTouch.
  source = std::make_unique<MemoryStream>(testing::Sine(440.0, 1.0, kRate, 2), kRate, 2);
  EXPECT_TRUE(CurrentTempoProcessor().Open(source));
  EXPECT_EQ(CurrentTempoProcessor().AlgorithmId(), TempoAlgorithm::SoundTouch);
  DestroyTempoProcessor();
}

}  // namespace
}  // namespace harkwell::audio
