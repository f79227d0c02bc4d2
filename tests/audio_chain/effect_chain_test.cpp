// The effect chain on real output streams, played through SDL's disk driver
// (which writes what the device was given): the order of the chain, echo
// switched on and off while playing, the volume stage, mute and LegacyVolume,
// mono streams, endless installing and removing, and the settings record.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <thread>

#include "audio/chain/effect_chain.h"
#include "audio/chain/effect_toggles.h"
#include "audio/effects/compressor.h"
#include "audio/output/output_engine.h"
#include "audio/output/stream_tap.h"
#include "audio_output/disk_device.h"
#include "audio_output/test_signals.h"
#include "settings/settings.h"

namespace harkwell::audio {
namespace {

using namespace std::chrono_literals;
using testing::LeftChannel;
using testing::Rms;
using testing::ToneSource;
namespace ep = effect_parameter;

constexpr int kRate = 44100;

using testing::DiskDevice;
using testing::WaitFor;
using testing::WaitHeard;

// Hann-windowed tone bursts at the start of every period, silence between:
// effects that add sound after the burst (an echo) show in the silence.
class BurstSource : public AudioSource {
 public:
  static constexpr std::int64_t kPeriod = 22050;
  static constexpr std::int64_t kBurst = 2205;
  explicit BurstSource(int periods) : length_(kPeriod * periods) {}
  StreamFormat Format() const override { return {kRate, 2}; }
  std::size_t Read(float* out, std::size_t frames) override {
    std::size_t made = 0;
    for (; made < frames && next_ < length_; ++made, ++next_) {
      const std::int64_t at = next_ % kPeriod;
      float value = 0.0f;
      if (at < kBurst) {
        const double t = static_cast<double>(at);
        const double window = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * t / kBurst));
        value = static_cast<float>(0.5 * window * std::sin(2.0 * std::numbers::pi * 1000.0 * t / kRate));
      }
      out[made * 2] = value;
      out[made * 2 + 1] = value;
    }
    return made;
  }
  bool Ended() const override { return next_ >= length_; }

 private:
  std::int64_t length_;
  std::int64_t next_ = 0;
};

float Peak(const std::vector<float>& mono) {
  float peak = 0.0f;
  for (float v : mono) peak = std::max(peak, std::abs(v));
  return peak;
}

// The left channel of every run of sound (frames where either channel is not
// exactly silent), in order.
std::vector<std::vector<float>> SoundRuns(const std::vector<float>& stereo) {
  std::vector<std::vector<float>> runs;
  bool inRun = false;
  for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
    const bool quiet = stereo[f * 2] == 0.0f && stereo[f * 2 + 1] == 0.0f;
    if (!quiet) {
      if (!inRun) runs.emplace_back();
      runs.back().push_back(stereo[f * 2]);
    }
    inRun = !quiet;
  }
  return runs;
}

class ChainPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = &device_.Engine();
    ASSERT_EQ(device_.Start(), AudioError::Ok);
  }
  void TearDown() override {
    chain_.RemoveEffectChain();  // before the streams it works on go
    streams_.clear();
  }

  // Streams live until the end of the test, so the chain never outlives one.
  OutputStream& Create(std::shared_ptr<AudioSource> source) {
    CreatedStream created = engine_->CreateStream(std::move(source));
    EXPECT_EQ(created.error, AudioError::Ok);
    streams_.push_back(std::move(created.stream));
    return *streams_.back();
  }

  // Plays the stream to its end; the chain must be removed before it closes.
  void PlayToEnd(OutputStream& stream) {
    std::atomic<int> ends{0};
    stream.AddEndSync([&] { ++ends; });
    ASSERT_TRUE(stream.Play());
    ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  }

  std::vector<float> Captured() { return device_.Captured(); }

  DiskDevice device_{"harkwell-chain"};
  OutputEngine* engine_ = nullptr;
  std::vector<std::unique_ptr<OutputStream>> streams_;
  EffectChain chain_;
};

TEST_F(ChainPlayback, TheVolumeStageScalesWhatTheCompressorMade) {
  // A non-linear effect shows the order: compressed first, then turned down
  // by volume² = 0.25. Turned down first, the tone would hardly reach the
  // threshold and come out four times as loud.
  chain_.SetEffectParameter(ep::kCompThreshold, -20.0f);
  chain_.SetEffectParameter(ep::kCompRatio, 20.0f);
  chain_.SetEffectParameter(ep::kCompAttack, 0.01f);
  chain_.SetDspEnabled(dsp_effect::kCompressor, true);
  chain_.SetVolume(0.5f);
  OutputStream& stream = Create(std::make_shared<ToneSource>(1000.0, kRate, 2, 0.5f, kRate / 2));
  ASSERT_TRUE(chain_.ApplyEffectChain(stream).ok());
  EXPECT_TRUE(chain_.IsInstalled(dsp_effect::kCompressor));
  PlayToEnd(stream);
  chain_.RemoveEffectChain();

  const std::vector<float> out = Captured();
  const auto sound = testing::FindSound(out);
  const float peak = Peak(LeftChannel(out, sound.end - 8000, sound.end));
  CompressorParameters p{0.0f, -20.0f, 20.0f, 0.01f, 200.0f};
  const float compressedThenTurnedDown =
      0.5f * DecibelsToGain(CompressorStaticGainDb(p, 20.0f * std::log10(0.5f))) * 0.25f;
  const float turnedDownThenCompressed =
      0.125f * DecibelsToGain(CompressorStaticGainDb(p, 20.0f * std::log10(0.125f)));
  EXPECT_NEAR(peak, compressedThenTurnedDown, 0.1f * compressedThenTurnedDown);
  EXPECT_GT(turnedDownThenCompressed, 3.0f * compressedThenTurnedDown);
}

TEST_F(ChainPlayback, MutingSilencesTheReverbTailBecauseTheVolumeStageComesLast) {
  chain_.SetReverbAlgorithm(kReverbFreeverb);
  chain_.SetEffectParameter(ep::kReverbRoom, 100.0f);
  OutputStream& stream = Create(std::make_shared<ToneSource>(500.0, kRate, 2, 0.5f, std::nullopt));
  chain_.ApplyEffectChain(stream);
  ASSERT_TRUE(chain_.IsInstalled(dsp_effect::kReverb));
  ASSERT_TRUE(stream.Play());
  ASSERT_TRUE(WaitHeard(stream, kRate / 3));
  chain_.SetMuted(true);
  // What was rendered before the mute still plays out of the buffer.
  ASSERT_TRUE(WaitHeard(stream, kRate));
  // Stopped first: without the chain the tone would be loud again.
  stream.Stop();
  chain_.RemoveEffectChain();

  const std::vector<float> out = Captured();
  const auto sound = testing::FindSound(out);
  ASSERT_GT(sound.end - sound.begin, std::size_t{kRate / 4});
  // The large room would ring for seconds; after the mute nothing at all is left.
  const std::size_t totalFrames = out.size() / 2;
  EXPECT_LT(sound.end + kRate / 4, totalFrames);
}

TEST_F(ChainPlayback, EchoSwitchedOnAndOffWhilePlayingComesAndGoesWithoutAClick) {
  chain_.SetEffectParameter(ep::kEchoDelay, 150.0f);
  chain_.SetEffectParameter(ep::kEchoFeedback, 0.0f);
  chain_.SetEffectParameter(ep::kEchoMix, 50.0f);
  constexpr int kPeriods = 9;
  OutputStream& stream = Create(std::make_shared<BurstSource>(kPeriods));
  chain_.ApplyEffectChain(stream);
  std::atomic<int> ends{0};
  stream.AddEndSync([&] { ++ends; });
  ASSERT_TRUE(stream.Play());
  // Switched on while the first period's silence is being mixed: the mixer
  // runs up to the device buffer (300 ms) ahead of what was heard, and an
  // echo switched on in the middle of a burst would repeat that burst from
  // its middle, abruptly, a delay later.
  ASSERT_TRUE(WaitHeard(stream, BurstSource::kPeriod / 5));
  chain_.SetDspEnabled(dsp_effect::kEcho, true);
  EXPECT_TRUE(chain_.IsInstalled(dsp_effect::kEcho));
  ASSERT_TRUE(WaitHeard(stream, BurstSource::kPeriod * 3));
  chain_.SetDspEnabled(dsp_effect::kEcho, false);
  EXPECT_FALSE(chain_.IsInstalled(dsp_effect::kEcho));
  ASSERT_TRUE(WaitFor([&] { return ends.load() > 0; }));
  chain_.RemoveEffectChain();

  const std::vector<float> out = Captured();
  const std::vector<float> left = LeftChannel(out);
  const auto sound = testing::FindSound(out);
  const std::size_t origin = sound.begin - 1;  // the window's first sample is 0
  // Each period's silence after its burst: quiet without the echo, loud with it.
  std::string pattern;
  for (int p = 0; p < kPeriods; ++p) {
    const std::size_t from = origin + static_cast<std::size_t>(p * BurstSource::kPeriod + 4000);
    const std::size_t to = origin + static_cast<std::size_t>((p + 1) * BurstSource::kPeriod - 1000);
    ASSERT_LE(to, left.size());
    pattern += Rms(std::vector<float>(left.begin() + static_cast<long>(from),
                                      left.begin() + static_cast<long>(to))) > 1e-3 ? 'E' : '.';
  }
  SCOPED_TRACE(pattern);
  const std::size_t firstEcho = pattern.find('E');
  const std::size_t lastEcho = pattern.rfind('E');
  ASSERT_NE(firstEcho, std::string::npos);
  EXPECT_GE(firstEcho, 1u);
  EXPECT_LT(lastEcho, std::size_t{kPeriods - 1});
  EXPECT_EQ(pattern.find('.', firstEcho), lastEcho + 1);  // one stretch of echoes
  float largestStep = 0.0f;
  std::size_t stepAt = 0;
  for (std::size_t i = 1; i < left.size(); ++i) {
    const float step = std::abs(left[i] - left[i - 1]);
    if (step > largestStep) {
      largestStep = step;
      stepAt = i;
    }
  }
  // The tone's own steepest step is 0.071.
  EXPECT_LT(largestStep, 0.1f) << "at frame " << stepAt - origin << " of the sound, period " << (stepAt - origin) / BurstSource::kPeriod;
}

struct VolumeCase {
  const char* name;
  float volume;
  bool muted;
  bool legacy;
  float expectedGain;       // heard level against the source
  float expectedAttribute;  // the stream's volume attribute
  bool stageInstalled;
};

TEST_F(ChainPlayback, VolumeStageMuteAndLegacyVolume) {
  const VolumeCase cases[] = {
      {"stage", 0.5f, false, false, 0.25f, 1.0f, true},
      {"stage muted", 0.5f, true, false, 0.0f, 1.0f, true},
      {"legacy", 0.5f, false, true, 0.25f, 0.25f, false},
      {"legacy muted", 0.5f, true, true, 0.0f, 0.0f, false},
      {"full volume", 1.0f, false, false, 1.0f, 1.0f, true},
  };
  for (const VolumeCase& c : cases) {
    chain_.SetVolume(c.volume);
    chain_.SetMuted(c.muted);
    OutputStream& stream = Create(std::make_shared<ToneSource>(1000.0, kRate, 2, 0.5f, kRate / 4));
    chain_.ApplyEffectChain(stream);
    // LegacyVolume switched on an attached stream moves the volume over at once.
    chain_.SetLegacyVolume(c.legacy);
    EXPECT_EQ(chain_.VolumeStageInstalled(), c.stageInstalled) << c.name;
    EXPECT_FLOAT_EQ(stream.Volume(), c.expectedAttribute) << c.name;
    PlayToEnd(stream);
    chain_.RemoveEffectChain();
    chain_.SetLegacyVolume(false);
  }
  const std::vector<float> out = Captured();
  // The volume attribute ramps from 1 to what was set before the first
  // block (the output layer's 20 ms ramp), so with LegacyVolume the first
  // 882 frames of an item are still on their way down; the tones are judged
  // after that, and muting leaves nothing else.
  std::vector<std::vector<float>> tones;
  for (auto& run : SoundRuns(out)) {
    if (run.size() > 882) tones.emplace_back(run.begin() + 882, run.end());
  }
  ASSERT_EQ(tones.size(), 3u);  // the muted cases are silent
  const double full = 0.5 / std::sqrt(2.0);
  EXPECT_NEAR(Rms(tones[0]), full * 0.25, 0.01 * full);
  EXPECT_NEAR(Rms(tones[1]), full * 0.25, 0.01 * full);
  EXPECT_NEAR(Rms(tones[2]), full, 0.005 * full);
}

// Silenced, in either volume mode, the device hears nothing from the first
// block on while a recorder's tap still receives the tone at its volume.
TEST_F(ChainPlayback, ASilencedStreamIsRecordedButNotHeard) {
  chain_.SetVolume(0.5f);
  chain_.SetSilenced(true);
  std::vector<std::vector<float>> recorded;
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy volume" : "volume stage");
    chain_.SetLegacyVolume(legacy);
    OutputStream& stream = Create(std::make_shared<ToneSource>(1000.0, kRate, 2, 0.5f, kRate / 4));
    chain_.ApplyEffectChain(stream);
    EXPECT_FLOAT_EQ(stream.Volume(), 0.0f);
    auto tap = std::make_shared<StreamTap>(stream.Format(), 1.0);
    stream.AddTap(tap);
    PlayToEnd(stream);
    std::vector<float> block(static_cast<std::size_t>(kRate) * 2);
    block.resize(tap->Pull(block.data(), static_cast<std::size_t>(kRate)) * 2);
    recorded.push_back(LeftChannel(block));
    chain_.RemoveEffectChain();
  }
  const double full = 0.5 / std::sqrt(2.0);
  ASSERT_EQ(recorded[0].size(), static_cast<std::size_t>(kRate / 4));
  EXPECT_NEAR(Rms(recorded[0]), full * 0.25, 0.01 * full);  // the volume stage's level
  EXPECT_NEAR(Rms(recorded[1]), full, 0.01 * full);         // legacy volume is the attribute's
  chain_.SetSilenced(false);
  chain_.SetLegacyVolume(false);
  OutputStream& heard = Create(std::make_shared<ToneSource>(1000.0, kRate, 2, 0.5f, kRate / 4));
  chain_.ApplyEffectChain(heard);
  EXPECT_FLOAT_EQ(heard.Volume(), 1.0f);
  PlayToEnd(heard);
  // The device heard the last stream only.
  const auto runs = SoundRuns(Captured());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(static_cast<double>(runs[0].size()), kRate / 4, 2);
}

TEST_F(ChainPlayback, MonoStreamsPassTheStereoOnlyEffectsUntouched) {
  auto play = [&](bool effectsOn) {
    for (int number : {dsp_effect::kStereoWidth, dsp_effect::kCenterCancel, dsp_effect::kConvolution,
                       dsp_effect::kSpatialAudio}) {
      chain_.SetDspEnabled(number, effectsOn);
    }
    OutputStream& stream = Create(std::make_shared<ToneSource>(700.0, kRate, 1, 0.5f, kRate / 4));
    EXPECT_TRUE(chain_.ApplyEffectChain(stream).ok());
    PlayToEnd(stream);
    chain_.RemoveEffectChain();
  };
  const std::vector<float> impulse = {0.0f, 0.5f, 0.0f, -0.5f};  // two stereo frames
  ASSERT_TRUE(chain_.Convolution().LoadImpulseResponse(impulse.data(), 2, 2, kRate));
  chain_.SetEffectParameter(ep::kStereoWidth, 0.0f);
  chain_.SetEffectParameter(ep::kCenterCancel, 100.0f);
  play(false);
  std::this_thread::sleep_for(50ms);
  play(true);
  const auto runs = SoundRuns(Captured());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(ChainPlayback, InstallingAndRemovingInALoopWhilePlayingStaysSound) {
  std::vector<float> impulse(2 * 4096);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
  for (float& v : impulse) v = noise(random);
  ASSERT_TRUE(chain_.Convolution().LoadImpulseResponse(impulse.data(), 4096, 2, kRate));
  OutputStream& stream = Create(std::make_shared<ToneSource>(440.0, kRate, 2, 0.3f, std::nullopt));
  ASSERT_TRUE(stream.Play());
  std::uniform_int_distribution<int> effect(0, dsp_effect::kCount - 1);
  std::uniform_int_distribution<int> parameter(ep::kVolume, ep::kCount - 1);
  std::uniform_real_distribution<float> anyValue(-300.0f, 3000.0f);
  for (int round = 0; round < 120; ++round) {
    chain_.ApplyEffectChain(stream);
    for (int toggle = 0; toggle < 4; ++toggle) {
      const int number = effect(random);
      if (number == dsp_effect::kReverb) {
        chain_.SetReverbAlgorithm(round % 4);
      } else {
        EXPECT_TRUE(chain_.SetDspEnabled(number, !chain_.IsDspEnabled(number)).ok());
      }
      chain_.SetEffectParameter(parameter(random), anyValue(random));
    }
    if (round % 10 == 0) std::this_thread::sleep_for(15ms);
    if (round % 3 == 0) chain_.SetLegacyVolume(round % 2 == 0);
    if (round % 2 == 1) chain_.RemoveEffectChain();
  }
  chain_.RemoveEffectChain();
  for (float v : Captured()) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(ChainPlayback, EffectSettingsComeFromTheSettingsRecordInOneCall) {
  const std::filesystem::path ir = device_.Folder() / "room.wav";
  const std::string command = "ffmpeg -nostdin -loglevel error -f lavfi -i anoisesrc=d=0.1:a=0.1:r=44100 "
                              "-ac 2 -c:a pcm_f32le -y '" + ir.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  Settings settings;
  settings.echoEnabled = true;
  settings.eqEnabled = true;
  settings.convolutionEnabled = true;
  settings.reverbAlgorithm = kReverbI3dl2;
  settings.convolutionImpulseResponse = ir.string();
  settings.dspParameters[ep::kEchoDelay - kFirstDspParameter] = 123.0;
  settings.dspParameters[ep::kCompRatio - kFirstDspParameter] = 500.0;  // clamped to 20
  settings.volume = 0.8;
  ASSERT_TRUE(chain_.ApplyEffectSettings(settings).ok());
  EXPECT_TRUE(chain_.Convolution().IsLoaded());
  EXPECT_EQ(chain_.Convolution().ImpulseChannels(), 2);
  EXPECT_EQ(chain_.Convolution().ImpulseFrames(), 4410u);
  EXPECT_FLOAT_EQ(chain_.EffectParameter(ep::kEchoDelay), 123.0f);
  EXPECT_FLOAT_EQ(chain_.EffectParameter(ep::kCompRatio), 20.0f);
  EXPECT_FLOAT_EQ(chain_.EffectParameter(ep::kEchoMix), EffectParameterDefault(ep::kEchoMix));
  EXPECT_FLOAT_EQ(chain_.Volume(), 0.8f);

  OutputStream& stream = Create(std::make_shared<ToneSource>(440.0, kRate, 2, 0.3f, std::nullopt));
  EXPECT_FALSE(chain_.IsInstalled(dsp_effect::kEcho));  // no stream yet: switches only
  chain_.ApplyEffectChain(stream);
  const bool expectedInstalled[] = {true, true, true, false, false, false, true, false};
  for (int number = 0; number < dsp_effect::kCount; ++number) {
    EXPECT_EQ(chain_.IsInstalled(number), expectedInstalled[number]) << number;
  }

  // Applying another record on the attached stream takes effects off and on.
  Settings next = settings;
  next.echoEnabled = false;
  next.compressorEnabled = true;
  next.reverbAlgorithm = kReverbOff;
  next.convolutionImpulseResponse = (device_.Folder() / "missing.wav").string();
  ASSERT_TRUE(chain_.ApplyEffectSettings(next).ok());
  EXPECT_FALSE(chain_.IsInstalled(dsp_effect::kEcho));
  EXPECT_FALSE(chain_.IsInstalled(dsp_effect::kReverb));
  EXPECT_TRUE(chain_.IsInstalled(dsp_effect::kCompressor));
  EXPECT_EQ(chain_.ImpulseResponsePath(), ir);  // an unreadable file keeps the response

  Settings stored;
  chain_.StoreEffectSettings(stored);
  EXPECT_FALSE(stored.echoEnabled);
  EXPECT_TRUE(stored.compressorEnabled && stored.eqEnabled && stored.convolutionEnabled);
  EXPECT_EQ(stored.reverbAlgorithm, kReverbOff);
  EXPECT_EQ(stored.dspParameters[ep::kEchoDelay - kFirstDspParameter], 123.0);
  EXPECT_EQ(stored.dspParameters[ep::kCompRatio - kFirstDspParameter], 20.0);
}

TEST_F(ChainPlayback, ThreeDAudioThatCannotStartReportsWhyAndSwitchesItselfOff) {
  EffectChain chain(std::string("/nonexistent/hrtf.sofa"));
  OutputStream& stream = Create(std::make_shared<ToneSource>(440.0, kRate, 2, 0.3f, std::nullopt));
  chain.ApplyEffectChain(stream);
  const ToggleOutcome result = RunEffectToggleCommand(chain, kCommandToggleSpatialAudio);
  EXPECT_EQ(result.announcement, "3D Audio disabled");
  EXPECT_NE(result.spatialAudioError.find("/nonexistent/hrtf.sofa"), std::string::npos)
      << result.spatialAudioError;
  EXPECT_FALSE(chain.IsDspEnabled(dsp_effect::kSpatialAudio));
  EXPECT_FALSE(chain.IsInstalled(dsp_effect::kSpatialAudio));
  chain.RemoveEffectChain();
}

}  // namespace
}  // namespace harkwell::audio
