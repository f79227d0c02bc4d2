// The dialog's values: what it opens with, and what OK takes over, with the
// guarded numbers kept when out of range.
#include <gtest/gtest.h>

#include <functional>

#include "options/options_form.h"
#include "options/options_layout.h"

namespace harkwell {
namespace {

namespace id = options_control;

// The settings after opening the dialog on `start`, changing it with `edit`
// and pressing OK.
Settings AfterOk(const Settings& start, const std::function<void(OptionsForm&)>& edit,
                 OptionsOutcome* outcome = nullptr) {
  Settings settings = start;
  OptionsForm form = ReadOptions(settings, {}, -1);
  edit(form);
  const OptionsOutcome result = ApplyOptions(form, settings);
  if (outcome != nullptr) *outcome = result;
  return settings;
}

TEST(OptionsFormTest, OpeningAndConfirmingChangesNothing) {
  Settings odd;
  odd.language = "fr";
  odd.bufferSizeMs = 400;  // not an entry of its list: offered as one
  odd.updatePeriodMs = 7;
  odd.recordingFormat = 2;
  odd.recordingBitrateKbps = 320;
  odd.reverbAlgorithm = 3;
  odd.soundTouchAntiAliasFilterLength = 128;
  odd.rememberPosMinutes = 45;
  odd.volumeStep = 0.25;
  odd.eqMidFrequencyHz = 3150;
  odd.seekAmountEnabled = {true, false, false, true, false, false, false, false, true, false, false, true};
  odd.currentSeek = 3;
  odd.apiKey = "key-é";
  for (const Settings& start : {Settings{}, odd}) {
    Settings settings = start;
    if (settings.language.empty()) settings.language = "en";
    OptionsOutcome outcome;
    EXPECT_EQ(AfterOk(settings, [](OptionsForm&) {}, &outcome), settings);
    EXPECT_FALSE(outcome.languageChanged);
  }
}

TEST(OptionsFormTest, GuardedNumbersAreTakenOnlyInsideTheirRange) {
  struct Case {
    int control;
    const char* typed;
    std::function<double(const Settings&)> read;
    double expected;
  };
  const auto mid = [](const Settings& s) { return s.eqMidFrequencyHz; };
  const auto bass = [](const Settings& s) { return s.eqBassFrequencyHz; };
  const auto voices = [](const Settings& s) { return double(s.midiMaxVoices); };
  const auto sequence = [](const Settings& s) { return double(s.soundTouchSequenceMs); };
  const auto overlap = [](const Settings& s) { return double(s.soundTouchOverlapMs); };
  const auto tonality = [](const Settings& s) { return double(s.signalsmithTonalityLimitHz); };
  const auto rewind = [](const Settings& s) { return double(s.rewindOnPauseMs); };
  const Case cases[] = {
      {id::kEqMid, "9000", mid, 1000},     {id::kEqMid, "300", mid, 300},
      {id::kEqMid, "300Hz", mid, 300},     {id::kEqMid, "abc", mid, 1000},
      {id::kEqMid, "199.5", mid, 1000},    {id::kEqBass, "20", bass, 20},
      {id::kEqBass, "500.5", bass, 50},    {id::kMaxVoices, "250", voices, 250},
      {id::kMaxVoices, "0", voices, 128},  {id::kMaxVoices, "1001", voices, 128},
      {id::kMaxVoices, "12x", voices, 128}, {id::kMaxVoices, "", voices, 128},
      {id::kSequenceMs, "0", sequence, 0}, {id::kSequenceMs, "201", sequence, 82},
      {id::kOverlapMs, "51", overlap, 8},  {id::kTonalityLimit, "20000", tonality, 20000},
      {id::kTonalityLimit, "99999999999999999999", tonality, 0},
      {id::kRewindOnPause, "-5", rewind, 0}, {id::kRewindOnPause, "750", rewind, 750},
  };
  for (const Case& c : cases) {
    const Settings after = AfterOk({}, [&](OptionsForm& form) { form.texts[c.control] = c.typed; });
    EXPECT_EQ(c.read(after), c.expected) << c.control << " typed " << c.typed;
  }
}

TEST(OptionsFormTest, ChoicesOpenOnTheStoredValueOrTheirFallback) {
  struct Case {
    std::function<void(Settings&)> store;
    int control;
    std::string shown;
  };
  const Case cases[] = {
      {[](Settings& s) { s.volumeStep = 0.03; }, id::kVolumeStep, "2%"},
      {[](Settings& s) { s.volumeStep = 0.15; }, id::kVolumeStep, "15%"},
      {[](Settings& s) { s.rememberPosMinutes = 7; }, id::kRememberPosition, "Off"},
      {[](Settings& s) { s.rememberPosMinutes = 60; }, id::kRememberPosition, "60 minutes"},
      {[](Settings& s) { s.recordingBitrateKbps = 200; }, id::kRecordingBitrate, "192 kbps"},
      {[](Settings& s) { s.soundTouchAntiAliasFilterLength = 48; }, id::kAntiAliasLength, "32"},
      {[](Settings& s) { s.bufferSizeMs = 400; }, id::kBufferSize, "400 ms"},
      {[](Settings& s) { s.updatePeriodMs = 20; }, id::kUpdatePeriod, "20 ms"},
      {[](Settings& s) { s.language = "fr"; }, id::kLanguage, "Français"},
      {[](Settings& s) { s.language = "de"; }, id::kLanguage, "English"},
      {[](Settings& s) { s.tempoAlgorithm = 2; }, id::kTempoAlgorithm, "Signalsmith Stretch - High quality time/pitch"},
  };
  for (const Case& c : cases) {
    Settings settings;
    c.store(settings);
    const OptionsForm form = ReadOptions(settings, {}, -1);
    const int chosen = form.choices.at(c.control);
    ASSERT_GE(chosen, 0) << c.control;
    EXPECT_EQ(form.entries.at(c.control)[static_cast<std::size_t>(chosen)], c.shown) << c.control;
  }
}

TEST(OptionsFormTest, TheBitrateAppliesToMp3AndOggOnly) {
  for (int format = 0; format < 4; ++format) {
    Settings settings;
    settings.recordingFormat = format;
    const OptionsForm form = ReadOptions(settings, {}, -1);
    const bool greyed = std::count(form.disabled.begin(), form.disabled.end(), id::kRecordingBitrate) == 1;
    EXPECT_EQ(greyed, format == 0 || format == 3) << format;
    EXPECT_EQ(BitrateApplies(format), !greyed);
  }
}

TEST(OptionsFormTest, CurrentSeekAmountAndEffectFollowWhatStaysEnabled) {
  Settings start;
  start.currentSeek = 1;
  start.currentEffect = 0;
  Settings after = AfterOk(start, [](OptionsForm& form) {
    form.checks[id::kSeekAmounts[1]] = false;
    form.checks[id::kSeekAmounts[3]] = true;
    form.checks[id::kSeekAmounts[9]] = true;
    form.checks[id::kStreamEffects[0]] = false;
    form.checks[id::kStreamEffects[2]] = true;
  });
  EXPECT_EQ(after.currentSeek, 3);
  EXPECT_EQ(after.currentEffect, 2);
  // Nothing enabled: both stay as they were.
  after = AfterOk(start, [](OptionsForm& form) {
    for (int control : id::kSeekAmounts) form.checks[control] = false;
    for (int control : id::kStreamEffects) form.checks[control] = false;
  });
  EXPECT_EQ(after.currentSeek, 1);
  EXPECT_EQ(after.currentEffect, 0);
}

TEST(OptionsFormTest, TextsAreCutToTheirLimitsInCharacters) {
  std::string longPath;
  for (int i = 0; i < 300; ++i) longPath += "é";
  const Settings after = AfterOk({}, [&](OptionsForm& form) {
    form.texts[id::kDownloadsPath] = longPath;
    form.texts[id::kSoundFont] = longPath;
    form.texts[id::kApiKey] = longPath + longPath;
  });
  EXPECT_EQ(after.downloadsPath, longPath.substr(0, 259 * 2));
  EXPECT_EQ(after.soundFont, longPath.substr(0, 259 * 2));
  EXPECT_EQ(after.apiKey.size(), 511u * 2);
}

TEST(OptionsFormTest, DevicesLanguageAndFileTypesReportedToTheCaller) {
  Settings settings;
  settings.language = "en";
  const std::vector<OutputDeviceChoice> devices = {{1, "Speakers"}, {2, "Headphones"}};
  OptionsForm form = ReadOptions(settings, devices, 2);
  EXPECT_EQ(form.entries.at(id::kOutputDevice), (std::vector<std::string>{"Speakers", "Headphones"}));
  EXPECT_EQ(form.choices.at(id::kOutputDevice), 1);
  form.choices[id::kOutputDevice] = 0;
  form.choices[id::kLanguage] = 1;
  form.checks[id::kRegisterFileTypes] = true;
  const OptionsOutcome outcome = ApplyOptions(form, settings);
  EXPECT_EQ(outcome.chosenDevice, 1);
  EXPECT_TRUE(outcome.languageChanged);
  EXPECT_TRUE(outcome.fileTypesChanged);
  EXPECT_EQ(settings.language, "fr");
  // Before the sound output started, the stored device stands alone and no switch is asked for.
  settings.deviceName = "USB Audio";
  form = ReadOptions(settings, {}, -1);
  EXPECT_EQ(form.entries.at(id::kOutputDevice), std::vector<std::string>{"USB Audio"});
  EXPECT_EQ(ApplyOptions(form, settings).chosenDevice, -1);
}

}  // namespace
}  // namespace harkwell
