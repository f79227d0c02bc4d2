// The effect cycle driven by command numbers: what is spoken for each key
// press, the stepping rules per parameter, limits, live streams and toggles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "audio/cycle/effect_announcement.h"
#include "audio/cycle/effect_cycle.h"
#include "audio/effects/effect_parameters.h"
#include "effect_fixture.h"

namespace harkwell::audio {
namespace {

namespace ec = effect_command;
namespace ep = effect_parameter;
using testing::RecordingEffects;

// These are short names for the cycle commands that the key tables below feed to HandleCommand.
constexpr int kPrevious = ec::kPreviousEffect;
constexpr int kNext = ec::kNextEffect;
constexpr int kUp = ec::kIncreaseEffect;
constexpr int kDown = ec::kDecreaseEffect;
constexpr int kReset = ec::kResetEffect;
constexpr int kMinimum = ec::kEffectMinimum;
constexpr int kMaximum = ec::kEffectMaximum;

// The switches go in the order volume, pitch, tempo, rate, and they decide which of those four
// parameters BuildCycleList puts first in the cycle.
void OnlyStreamEffects(Settings& s, bool volume, bool pitch, bool tempo, bool rate) {
  s.streamEffectEnabled = {volume, pitch, tempo, rate};
}

// dspParameters only holds the DSP ids, indexed from kFirstDspParameter, so callers pass the full
// parameter id. The raw ids used below are 32, which is spoken as 3D Rotation, and 27, which is
// spoken as Center Cancel.
void SetDsp(Settings& s, int id, double value) { s.dspParameters[static_cast<std::size_t>(id - kFirstDspParameter)] = value; }

// Volume is a fraction that is spoken as a whole percent. Pitch and EQ always carry a sign, and
// -0.3 dB rounds to zero and is spoken as "+0dB". Rate has two decimals, so 1.0594631 is spoken as
// "1.06x". 3D mode and rear speaker are spoken as names rather than numbers. Any id outside
// 0..kCount-1 gives empty text.
TEST(EffectAnnouncementTest, FormatsEachKindOfParameter) {
  struct Case {
    int id;
    float value;
    const char* spoken;
  };
  const Case cases[] = {
      {ep::kVolume, 0.8f, "Volume 80%"},
      {ep::kVolume, 1.02f, "Volume 102%"},
      {ep::kPitch, 2.0f, "Pitch +2 semitones"},
      {ep::kPitch, 0.0f, "Pitch +0 semitones"},
      {ep::kEqBass, -3.0f, "EQ Bass -3dB"},
      {ep::kEqMid, -0.3f, "EQ Mid +0dB"},  // never "-0"
      {ep::kEqPreamp, -3.0f, "EQ Preamp -3dB"},
      {ep::kRate, 1.0594631f, "Rate 1.06x"},
      {ep::kTempo, 15.0f, "Tempo 15%"},
      {ep::kTempo, -75.0f, "Tempo -75%"},
      {ep::kReverbMix, 35.0f, "Reverb Mix 35%"},
      {ep::kCompRatio, 4.0f, "Comp Ratio 4:1"},
      {ep::k3dRotation, -175.0f, "3D Rotation -175 deg"},
      {ep::k3dListenerX, -12.0f, "3D Listener X -12"},
      {ep::k3dMode, 1.0f, "3D Mode: 5.1 Surround"},
      {ep::k3dMode, 0.0f, "3D Mode: Binaural"},
      {ep::k3dRearSpeaker, 1.0f, "3D Rear Speaker: On"},
      {ep::k3dRearSpeaker, 0.0f, "3D Rear Speaker: Off"},
      {ep::kCount, 1.0f, ""},
      {-1, 1.0f, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatEffectAnnouncement(c.id, c.value), c.spoken) << c.id;
}

// The list is rebuilt from the settings on every call. The default fixture yields volume alone.
// Reverb algorithms 2 and 3 contribute different id ranges, and with reverb at 0 and every switch
// off the list is empty, without even volume.
TEST(EffectCycleTest, CycleListFollowsSwitchesAndReverbAlgorithm) {
  RecordingEffects fx;
  EXPECT_EQ(BuildCycleList(fx.state), std::vector<int>{ep::kVolume});

  OnlyStreamEffects(fx.settings, true, true, true, true);
  fx.settings.reverbAlgorithm = 2;
  fx.settings.echoEnabled = true;
  EXPECT_EQ(BuildCycleList(fx.state), (std::vector<int>{0, 1, 2, 3, 7, 8, 9, 14, 15, 16}));

  OnlyStreamEffects(fx.settings, false, false, false, false);
  fx.settings.reverbAlgorithm = 3;
  fx.settings.echoEnabled = false;
  fx.settings.compressorEnabled = true;
  EXPECT_EQ(BuildCycleList(fx.state), (std::vector<int>{10, 11, 12, 13, 21, 22, 23, 24, 25}));

  fx.settings.reverbAlgorithm = 0;
  fx.settings.compressorEnabled = false;
  EXPECT_TRUE(BuildCycleList(fx.state).empty());
}

// setup changes the fixture before the cycle is built. The commands then run in order, and spoken
// must match every announcement made, in order.
struct KeyCase {
  const char* description;
  std::function<void(RecordingEffects&)> setup;
  std::vector<int> commands;
  std::vector<std::string> spoken;
};

// Every case gets a fresh fixture. Worked steps: the default volume step is 0.02, so 0.03 goes to
// 1% and then to 0%. A VolumeStep of 3.0 is held to 0.25, so 50% becomes 75%. With amplification
// allowed, the maximum is 400%. Only the previous and next keys announce "No parameters
// available", while the adjust keys stay quiet.
TEST(EffectCycleTest, SpeaksForEachKeyPress) {
  const KeyCase cases[] = {
      {"only volume: no wrap-around and no change of selection", [](auto&) {},
       {kPrevious, kNext, kNext}, {"Volume 100%", "Volume 100%", "Volume 100%"}},
      {"volume stops at 100% without amplification", [](auto&) {}, {kUp, kMaximum}, {"Volume 100%", "Volume 100%"}},
      {"volume steps by VolumeStep with amplification",
       [](auto& fx) { fx.settings.allowAmplify = true; fx.settings.volumeStep = 0.05; },
       {kUp, kUp, kMaximum, kUp, kReset}, {"Volume 105%", "Volume 110%", "Volume 400%", "Volume 400%", "Volume 100%"}},
      {"volume down to the minimum", [](auto& fx) { fx.settings.volume = 0.03; },
       {kDown, kDown, kMinimum}, {"Volume 1%", "Volume 0%", "Volume 0%"}},
      {"an out-of-range VolumeStep is held to 0.01..0.25", [](auto& fx) { fx.settings.volume = 0.5; fx.settings.volumeStep = 3.0; },
       {kUp}, {"Volume 75%"}},
      {"cycle walks the stream effects and stops at the ends",
       [](auto& fx) { OnlyStreamEffects(fx.settings, true, true, true, true); },
       {kNext, kNext, kNext, kNext, kPrevious}, {"Pitch +0 semitones", "Tempo 0%", "Rate 1.00x", "Rate 1.00x", "Tempo 0%"}},
      {"pitch clamps at +12", [](auto& fx) { OnlyStreamEffects(fx.settings, false, true, false, false); fx.settings.pitchSemitones = 11; },
       {kUp, kUp, kMinimum}, {"Pitch +12 semitones", "Pitch +12 semitones", "Pitch -12 semitones"}},
      {"rate in linear steps", [](auto& fx) { OnlyStreamEffects(fx.settings, false, false, false, true); },
       {kUp, kDown, kDown}, {"Rate 1.01x", "Rate 1.00x", "Rate 0.99x"}},
      {"rate in semitone steps", [](auto& fx) { OnlyStreamEffects(fx.settings, false, false, false, true); fx.settings.rateStepMode = 1; },
       {kUp, kDown, kDown}, {"Rate 1.06x", "Rate 1.00x", "Rate 0.94x"}},
      {"semitone rate stays at its minimum", [](auto& fx) {
         // 0.25 is the rate floor (the state test clamps 0.1 to it), so a semitone down from 0.25
         // (about 0.236) is held at 0.25.
         OnlyStreamEffects(fx.settings, false, false, false, true); fx.settings.rateStepMode = 1; fx.settings.rate = 0.25; },
       {kDown}, {"Rate 0.25x"}},
      {"3D rotation wraps around", [](auto& fx) {
         // In this list Blend, Width and Rotation come first. Rotation moves by 5 degrees: 180 up
         // wraps to -175, -175 down gives -180, and -180 down wraps to 175.
         OnlyStreamEffects(fx.settings, false, false, false, false); fx.settings.spatialAudioEnabled = true; SetDsp(fx.settings, 32, 180); },
       {kNext, kNext, kNext, kUp, kDown, kDown}, {"3D Blend 100%", "3D Width 45 deg", "3D Rotation 180 deg",
        "3D Rotation -175 deg", "3D Rotation -180 deg", "3D Rotation 175 deg"}},
      {"3D mode flips with either key", [](auto& fx) {
         // Mode has only two values, so up and down both flip it.
         OnlyStreamEffects(fx.settings, false, false, false, false); fx.settings.spatialAudioEnabled = true; },
       {kNext, kNext, kNext, kNext, kUp, kUp, kDown},
       {"3D Blend 100%", "3D Width 45 deg", "3D Rotation 0 deg", "3D Mode: Binaural", "3D Mode: 5.1 Surround",
        "3D Mode: Binaural", "3D Mode: 5.1 Surround"}},
      {"rear speaker toggles and resets to on", [](auto& fx) {
         // Down flips the rear speaker, minimum forces it to Off, and reset brings it back to On.
         OnlyStreamEffects(fx.settings, false, false, false, false); fx.settings.spatialAudioEnabled = true; },
       {kNext, kNext, kNext, kNext, kNext, kDown, kDown, kMinimum, kReset}, {"3D Blend 100%", "3D Width 45 deg",
        "3D Rotation 0 deg", "3D Mode: Binaural", "3D Rear Speaker: On", "3D Rear Speaker: Off", "3D Rear Speaker: On",
        "3D Rear Speaker: Off", "3D Rear Speaker: On"}},
      {"clamped DSP parameter", [](auto& fx) {
         // Up from 95 is clamped at 100 and stays at 100, minimum gives -100, and down below -100
         // stays at -100.
         OnlyStreamEffects(fx.settings, false, false, false, false); fx.settings.centerCancelEnabled = true; SetDsp(fx.settings, 27, 95); },
       {kUp, kUp, kMinimum, kDown}, {"Center Cancel 100%", "Center Cancel 100%", "Center Cancel -100%", "Center Cancel -100%"}},
      {"nothing enabled", [](auto& fx) { OnlyStreamEffects(fx.settings, false, false, false, false); },
       {kNext, kPrevious, kUp, kDown, kReset, kMinimum, kMaximum}, {"No parameters available", "No parameters available"}},
      {"tempo and rate refused on a live stream, volume and pitch not", [](auto& fx) {
         // On a live stream every adjust key on tempo or rate (up, reset, maximum, down) is
         // refused with the spoken notice. Moving onto those parameters with next still speaks
         // their value.
         OnlyStreamEffects(fx.settings, true, true, true, true); fx.live = true; },
       {kUp, kNext, kUp, kNext, kUp, kReset, kMaximum, kNext, kDown}, {"Volume 100%", "Pitch +0 semitones",
        "Pitch +1 semitones", "Tempo 0%", "Not available for live streams", "Not available for live streams",
        "Not available for live streams", "Rate 1.00x", "Not available for live streams"}},
      {"adjustments silent with effect speech off", [](auto& fx) { fx.settings.speakEffect = false; },
       {kNext, kDown, kMinimum}, {}},
  };
  for (const KeyCase& c : cases) {
    RecordingEffects fx;
    c.setup(fx);
    EffectCycle cycle(fx.state);
    // Every command in every row must report that it was handled, even the ones that speak
    // nothing.
    for (int command : c.commands) EXPECT_TRUE(cycle.HandleCommand(command));
    EXPECT_EQ(fx.spoken, c.spoken) << c.description;
    // None of these announcements may go through the fixture's non-interrupting path.
    EXPECT_EQ(fx.notInterrupting, 0) << c.description;
  }
}

TEST(EffectCycleTest, AdjustmentsStoreClampedValuesAndApplyThem) {
  RecordingEffects fx;
  EffectCycle cycle(fx.state);
  fx.settings.volume = 0.5;
  // The default step takes volume from 0.5 to 0.48, and the change is applied exactly once as
  // kVolume.
  cycle.HandleCommand(kDown);
  EXPECT_NEAR(fx.settings.volume, 0.48, 1e-6);
  ASSERT_EQ(fx.applied.size(), 1u);
  EXPECT_EQ(fx.applied[0].first, ep::kVolume);

  // A live stream refusal leaves the value and the sound alone.
  OnlyStreamEffects(fx.settings, false, false, true, false);
  // Now only tempo is in the cycle, so the next adjust key acts on tempo.
  fx.settings.tempoPercent = 10;
  fx.live = true;
  fx.applied.clear();
  // The live refusal leaves both the stored value and the applied list untouched.
  cycle.HandleCommand(kUp);
  EXPECT_EQ(fx.settings.tempoPercent, 10);
  EXPECT_TRUE(fx.applied.empty());
  fx.live = false;
  // Once the stream is not live, tempo moves by 5 percent, from 10 to 15. The applied list gets
  // exactly one pair, and its value is the stored one.
  cycle.HandleCommand(kUp);
  EXPECT_EQ(fx.settings.tempoPercent, 15);
  EXPECT_EQ(fx.applied, (std::vector<std::pair<int, float>>{{ep::kTempo, 15.0f}}));
}

// In semitone mode each up step multiplies the rate by 2^(1/12), so twelve steps reach 2.0 within
// float rounding. Forty more steps would pass 4.0, but the rate is held at exactly 4.0.
TEST(EffectCycleTest, TwelveSemitoneStepsDoubleTheRate) {
  RecordingEffects fx;
  OnlyStreamEffects(fx.settings, false, false, false, true);
  fx.settings.rateStepMode = 1;
  EffectCycle cycle(fx.state);
  for (int i = 0; i < 12; ++i) cycle.HandleCommand(kUp);
  EXPECT_NEAR(fx.settings.rate, 2.0, 1e-4);
  EXPECT_EQ(fx.spoken.back(), "Rate 2.00x");
  for (int i = 0; i < 40; ++i) cycle.HandleCommand(kUp);
  EXPECT_EQ(fx.settings.rate, 4.0);
}

// With reverb algorithm 1, next reaches kReverbMix. Switching to algorithm 2 drops kReverbMix from
// the list. The next up key then speaks the new list's first entry: volume when it is in the
// cycle, otherwise the first DX8 parameter.
TEST(EffectCycleTest, LostSelectionMovesToTheFirstEntryOfTheNewList) {
  struct Case {
    bool volumeInCycle;
    std::string spoken;
  };
  for (const Case& c : {Case{true, "Volume 100%"}, Case{false, "DX8 Reverb Time 1100ms"}}) {
    RecordingEffects fx;
    OnlyStreamEffects(fx.settings, c.volumeInCycle, false, false, false);
    fx.settings.allowAmplify = false;
    fx.settings.reverbAlgorithm = 1;
    EffectCycle cycle(fx.state);
    cycle.HandleCommand(kNext);
    ASSERT_EQ(cycle.SelectedParameter(), ep::kReverbMix);
    // The algorithm is changed through the state, behind the cycle's back, so the cycle only finds
    // out when it handles its next key.
    fx.state.SetReverbAlgorithm(2);
    fx.spoken.clear();
    cycle.HandleCommand(kUp);
    EXPECT_EQ(fx.spoken, std::vector<std::string>{c.spoken});
    // The cycle then starts from the new selection, not from the old one.
    fx.spoken.clear();
    cycle.HandleCommand(kNext);
    EXPECT_EQ(fx.spoken.size(), 1u);
    // The following next moves on from the new first entry, so it must speak something other than
    // that entry.
    EXPECT_NE(fx.spoken[0], c.spoken);
  }
}

// Toggles speak even with speakEffect off. Volume starts on and the other three start off, so the
// first pass disables volume and enables the rest, and the extra toggle turns volume back on. The
// selection stays on volume throughout.
TEST(EffectCycleTest, TogglesSpeakEvenWithEffectSpeechOffAndKeepTheSelection) {
  RecordingEffects fx;
  fx.settings.speakEffect = false;
  EffectCycle cycle(fx.state);
  for (int command = ec::kToggleVolume; command <= ec::kToggleRate; ++command) EXPECT_TRUE(cycle.HandleCommand(command));
  EXPECT_TRUE(cycle.HandleCommand(ec::kToggleVolume));
  EXPECT_EQ(fx.spoken, (std::vector<std::string>{"Volume disabled", "Pitch enabled", "Tempo enabled", "Rate enabled",
                                                  "Volume enabled"}));
  EXPECT_EQ(fx.settings.streamEffectEnabled, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(cycle.SelectedParameter(), ep::kVolume);
  // Only the range from kToggleVolume to kToggleRate counts as toggles, so kToggleRate+1 is
  // unhandled. 237 is another number that the cycle does not handle.
  EXPECT_FALSE(cycle.HandleCommand(ec::kToggleRate + 1));
  EXPECT_FALSE(cycle.HandleCommand(237));

  // Switching off the selected effect: the next key moves to what is left.
  fx.settings.speakEffect = true;
  // This switches off volume while it is still selected.
  cycle.HandleCommand(ec::kToggleVolume);
  fx.spoken.clear();
  // The up key lands on pitch, the first entry left, and raises it from +0 to +1.
  cycle.HandleCommand(kUp);
  EXPECT_EQ(fx.spoken, std::vector<std::string>{"Pitch +1 semitones"});
}

// Each set value is clamped to its parameter's range, stored in the settings, and applied with the
// stored value rather than the requested one. NaN falls back to the parameter's default, 300 for
// echo delay. A listener Z of -7 is within range and kept unchanged.
TEST(EffectStateTest, SetEffectParameterClampsStoresAndApplies) {
  RecordingEffects fx;
  struct Case {
    int id;
    float value;
    float stored;
  };
  const Case cases[] = {
      {ep::kVolume, 3.0f, 1.0f},           // no amplification allowed
      {ep::kPitch, -20.0f, -12.0f},
      {ep::kRate, 0.1f, 0.25f},
      {ep::kCenterCancel, 250.0f, 100.0f},
      {ep::kEchoDelay, NAN, 300.0f},       // not a number: the default
      {ep::k3dListenerZ, -7.0f, -7.0f},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(fx.state.SetEffectParameter(c.id, c.value));
    EXPECT_EQ(fx.state.GetEffectParameter(c.id), c.stored) << c.id;
    EXPECT_EQ(fx.applied.back(), (std::pair<int, float>{c.id, c.stored}));
  }
  // The clamped values land in the settings fields: volume as 1.0, and center cancel (id 27) in
  // its dspParameters slot.
  EXPECT_EQ(fx.settings.volume, 1.0);
  EXPECT_EQ(fx.settings.dspParameters[27 - kFirstDspParameter], 100.0);
  const std::size_t appliedBefore = fx.applied.size();
  // Ids outside the valid range return false and apply nothing.
  EXPECT_FALSE(fx.state.SetEffectParameter(ep::kCount, 1.0f));
  EXPECT_FALSE(fx.state.SetEffectParameter(-1, 1.0f));
  EXPECT_EQ(fx.applied.size(), appliedBefore);
  // An invalid id reads as 0, while a valid parameter that was never set reads as its default, 20
  // for comp attack.
  EXPECT_EQ(fx.state.GetEffectParameter(ep::kCount), 0.0f);
  EXPECT_EQ(fx.state.GetEffectParameter(ep::kCompAttack), 20.0f);  // unset: the default
}

}  // namespace
}  // namespace harkwell::audio
