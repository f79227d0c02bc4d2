// Settings record to dialog values and back.
#include "options/options_form.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "options/options_layout.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

namespace id = options_control;

// The position of each value in its array is the choice index kept in the form. ReadOptions turns
// values into indices and ApplyOptions turns them back, so reordering an array changes both.
// Minutes index 0 (value 0) is shown as "Off".
constexpr std::array kRememberMinutes{0, 5, 10, 20, 30, 45, 60};
constexpr std::array kVolumeStepPercents{1, 2, 5, 10, 15, 20, 25};
constexpr std::array kBitratesKbps{128, 160, 192, 224, 256, 320};
constexpr std::array kBufferSizesMs{100, 200, 300, 500, 1000, 2000};
constexpr std::array kUpdatePeriodsMs{5, 10, 20, 50, 100, 200};
constexpr std::array kFilterLengths{8, 16, 32, 64, 128};
// Limits are in characters (code points), applied on OK through LimitCharacters.
constexpr std::size_t kPathLimit = 259;
constexpr std::size_t kTextLimit = 511;

// The DSP switches of the settings record behind check boxes 561..565.
constexpr bool Settings::*kDspFields[] = {&Settings::echoEnabled, &Settings::eqEnabled, &Settings::compressorEnabled,
                                          &Settings::stereoWidthEnabled, &Settings::centerCancelEnabled};

// The check boxes that mirror one setting each.
struct CheckField {
  int id;
  bool Settings::*field;
};
// Each entry is copied into form.checks by ReadOptions and back into the bool by ApplyOptions. A
// check box that mirrors one bool needs only a line here.
constexpr CheckField kChecks[] = {
    {id::kAllowAmplify, &Settings::allowAmplify},
    {id::kRememberState, &Settings::rememberState},
    {id::kBringToFront, &Settings::bringToFront},
    {id::kLoadFolder, &Settings::loadFolder},
    {id::kMinimizeToTray, &Settings::minimizeToTray},
    {id::kShowTitle, &Settings::showTitleInWindow},
    {id::kAutoAdvance, &Settings::autoAdvance},
    {id::kPlaylistFollow, &Settings::playlistFollow},
    {id::kCheckForUpdates, &Settings::checkForUpdates},
    {id::kMultipleInstances, &Settings::allowMultipleInstances},
    {id::kRegisterFileTypes, &Settings::registerFileTypes},
    {id::kOrganizeByFeed, &Settings::downloadsOrganizeByFeed},
    {id::kSpeakTrackChange, &Settings::speakTrackChange},
    {id::kSpeakVolume, &Settings::speakVolume},
    {id::kSpeakEffect, &Settings::speakEffect},
    {id::kChapterSeek, &Settings::chapterSeek},
    {id::kSpatialAudio, &Settings::spatialAudioEnabled},
    {id::kConvolution, &Settings::convolutionEnabled},
    {id::kLegacyVolume, &Settings::legacyVolume},
    {id::kDisableBatchDelay, &Settings::disableBatchDelay},
    {id::kAntiAliasFilter, &Settings::soundTouchAntiAliasFilter},
    {id::kQuickAlgorithm, &Settings::soundTouchQuickAlgorithm},
    {id::kPreventClick, &Settings::soundTouchPreventClick},
    {id::kNonlinearSpeedup, &Settings::speedyNonlinearSpeedup},
    {id::kSincInterpolation, &Settings::midiSincInterpolation},
};

// The text fields that hold one text setting each, with their limits.
struct TextField {
  int id;
  std::string Settings::*field;
  std::size_t limit;
};
// The downloads path and the SoundFont are cut to 259 characters, the other texts to 511.
constexpr TextField kTexts[] = {
    {id::kRecordingPath, &Settings::recordingPath, kTextLimit},
    {id::kRecordingTemplate, &Settings::recordingTemplate, kTextLimit},
    {id::kDownloadsPath, &Settings::downloadsPath, kPathLimit},
    {id::kApiKey, &Settings::apiKey, kTextLimit},
    {id::kSoundFont, &Settings::soundFont, kPathLimit},
};

// The whole numbers typed in fields, taken over only inside their range.
struct GuardedNumber {
  int id;
  int Settings::*field;
  int low;
  int high;
};
// Bounds are inclusive. A typed value outside them, or one that is not a whole number, leaves the
// setting as it was. Example: 250 for the sequence length keeps the old value, and 0 for max
// voices is refused.
constexpr GuardedNumber kGuardedNumbers[] = {
    {id::kSequenceMs, &Settings::soundTouchSequenceMs, 0, 200},
    {id::kSeekWindowMs, &Settings::soundTouchSeekWindowMs, 0, 100},
    {id::kOverlapMs, &Settings::soundTouchOverlapMs, 0, 50},
    {id::kTonalityLimit, &Settings::signalsmithTonalityLimitHz, 0, 20000},
    {id::kMaxVoices, &Settings::midiMaxVoices, 1, 1000},
};

// The equaliser's frequencies, taken over only inside their range.
struct GuardedFrequency {
  int id;
  double Settings::*field;
  double low;
  double high;
};
// Each band is checked only against its own range; the ranges may overlap.
constexpr GuardedFrequency kFrequencies[] = {
    {id::kEqBass, &Settings::eqBassFrequencyHz, 20, 500},
    {id::kEqMid, &Settings::eqMidFrequencyHz, 200, 5000},
    {id::kEqTreble, &Settings::eqTrebleFrequencyHz, 2000, 20000},
};

// The choices whose index is the setting itself.
struct IndexChoice {
  int id;
  int Settings::*field;
  std::vector<std::string> entries;
};
// A function-local static, built on first use, because the vectors of strings cannot be constexpr.
// The stored setting is the index into these fixed English entries.
const std::vector<IndexChoice>& IndexChoices() {
  static const std::vector<IndexChoice> choices = {
      {id::kRecordingFormat, &Settings::recordingFormat, {"WAV (lossless)", "MP3", "OGG Vorbis", "FLAC (lossless)"}},
      {id::kRateStepMode, &Settings::rateStepMode, {"0.01x", "Semitone"}},
      {id::kReverbAlgorithm, &Settings::reverbAlgorithm,
       {"Off", "Freeverb (Musical)", "DX8 (DirectX)", "I3DL2 (Environmental)"}},
      {id::kTempoAlgorithm, &Settings::tempoAlgorithm,
       {"SoundTouch (BASS_FX) - Fast, good for speech", "Speedy (Google) - Nonlinear speech speedup",
        "Signalsmith Stretch - High quality time/pitch"}},
      {id::kInterpolation, &Settings::soundTouchAlgorithm, {"Linear", "Cubic", "Shannon"}},
      {id::kSignalsmithPreset, &Settings::signalsmithPreset, {"Default (higher quality)", "Cheaper (lower CPU)"}},
  };
  return choices;
}

template <std::size_t N>
int IndexOf(const std::array<int, N>& values, int value) {
  const auto found = std::find(values.begin(), values.end(), value);
  return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

// "100 ms", "2%", "128 kbps": each value followed by its unit.
template <std::size_t N>
std::vector<std::string> Entries(const std::array<int, N>& values, std::string_view unit) {
  std::vector<std::string> entries;
  for (int value : values) entries.push_back(std::to_string(value) + std::string(unit));
  return entries;
}

// A whole number as a dialog reads one: blanks around an optional sign and
// digits, nothing else.
std::optional<long long> WholeNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, last - first + 1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The leading number of a text, as atof reads it (0 when there is none).
double LeadingNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  text.remove_prefix(first);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && std::isfinite(value) ? value : 0;
}

std::string Whole(int value) { return std::to_string(value); }

// "%.0f" rounds to the nearest whole number. Example: 1234.6 gives "1235".
std::string NoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// A stored buffer length or update period outside the list is offered as an
// entry of its own, so opening and confirming the dialog keeps it.
template <std::size_t N>
void FillMillisecondChoice(OptionsForm& form, int controlId, const std::array<int, N>& values, int stored) {
  std::vector<std::string> entries = Entries(values, " ms");
  int index = IndexOf(values, stored);
  if (index < 0) {
    entries.push_back(Whole(stored) + " ms");
    index = static_cast<int>(entries.size()) - 1;
  }
  form.entries[controlId] = std::move(entries);
  form.choices[controlId] = index;
}

template <std::size_t N>
void TakeMillisecondChoice(const OptionsForm& form, int controlId, const std::array<int, N>& values, int& setting) {
  const auto found = form.choices.find(controlId);
  if (found == form.choices.end() || found->second < 0) return;
  // Picking that extra entry (index == values.size()) leaves the setting alone, so the stored 750
  // survives OK.
  if (static_cast<std::size_t>(found->second) < values.size()) setting = values[static_cast<std::size_t>(found->second)];
}

// A missing check keeps the setting's current value instead of clearing it.
bool CheckOf(const OptionsForm& form, int controlId, bool fallback) {
  const auto found = form.checks.find(controlId);
  return found == form.checks.end() ? fallback : found->second;
}

int ChoiceOf(const OptionsForm& form, int controlId) {
  const auto found = form.choices.find(controlId);
  return found == form.choices.end() ? -1 : found->second;
}

// Null tells an absent field from an empty one. Absent leaves the setting alone; empty text still
// overwrites a text setting with "".
const std::string* TextOf(const OptionsForm& form, int controlId) {
  const auto found = form.texts.find(controlId);
  return found == form.texts.end() ? nullptr : &found->second;
}

}  // namespace

// Indices 1 and 2 are "MP3" and "OGG Vorbis" in the recording format entries.
bool BitrateApplies(int formatIndex) { return formatIndex == 1 || formatIndex == 2; }

std::string FileNameOf(const std::string& path) {
  // Only '/' counts as a separator, so a path with backslashes alone is returned whole.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LimitCharacters(const std::string& text, std::size_t limit) {
  std::size_t at = 0;
  // Each step skips one code point. A length of 0 advances a single byte, so bytes that are not
  // valid UTF-8 cannot stall the loop. Example: "ééé" with limit 2 keeps 4 bytes.
  for (std::size_t count = 0; count < limit && at < text.size(); ++count) {
    const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(at));
    at += length == 0 ? 1 : length;
  }
  return text.substr(0, at);
}

OptionsForm ReadOptions(const Settings& settings, const std::vector<OutputDeviceChoice>& devices, int currentDevice) {
  OptionsForm form;
  for (const CheckField& check : kChecks) form.checks[check.id] = settings.*check.field;
  // Seek amounts, stream effects and DSP switches use parallel arrays: control id i mirrors
  // element i of the setting.
  for (std::size_t i = 0; i < std::size(id::kSeekAmounts); ++i) form.checks[id::kSeekAmounts[i]] = settings.seekAmountEnabled[i];
  for (std::size_t i = 0; i < std::size(id::kStreamEffects); ++i) {
    form.checks[id::kStreamEffects[i]] = settings.streamEffectEnabled[i];
  }
  for (std::size_t i = 0; i < std::size(id::kDspSwitches); ++i) form.checks[id::kDspSwitches[i]] = settings.*kDspFields[i];
  for (const TextField& text : kTexts) form.texts[text.id] = settings.*text.field;
  for (const GuardedNumber& number : kGuardedNumbers) form.texts[number.id] = Whole(settings.*number.field);
  for (const GuardedFrequency& frequency : kFrequencies) form.texts[frequency.id] = NoDecimals(settings.*frequency.field);
  // A negative stored rewind opens as 0.
  form.texts[id::kRewindOnPause] = Whole(std::max(settings.rewindOnPauseMs, 0));
  form.texts[id::kImpulseResponseFile] = FileNameOf(settings.convolutionImpulseResponse);
  for (const IndexChoice& choice : IndexChoices()) {
    form.entries[choice.id] = choice.entries;
    // An out-of-range stored index opens on the nearest end. Example: a reverb of 7 shows index 3,
    // and that clamped index is written back on OK.
    form.choices[choice.id] = std::clamp(settings.*choice.field, 0, static_cast<int>(choice.entries.size()) - 1);
  }

  std::vector<std::string> deviceNames;
  int deviceChoice = -1;
  for (const OutputDeviceChoice& device : devices) {
    // The index is taken before push_back, so it is the position the current device's name is
    // about to get. A current device that is not listed leaves -1, shown as index 0.
    if (device.number == currentDevice) deviceChoice = static_cast<int>(deviceNames.size());
    deviceNames.push_back(device.name);
    form.deviceNumbers.push_back(device.number);
  }
  if (devices.empty()) {
    // The sound output has not started yet: the stored choice stands alone.
    deviceNames.push_back(settings.deviceName.empty() ? "Default" : settings.deviceName);
    // The lone entry's number is -1, so choosing it yields chosenDevice -1.
    form.deviceNumbers.push_back(-1);
  }
  form.entries[id::kOutputDevice] = std::move(deviceNames);
  form.choices[id::kOutputDevice] = std::max(deviceChoice, 0);

  std::vector<std::string> minutes = {"Off"};
  for (std::size_t i = 1; i < kRememberMinutes.size(); ++i) minutes.push_back(Whole(kRememberMinutes[i]) + " minutes");
  form.entries[id::kRememberPosition] = std::move(minutes);
  // A minute count that is not listed opens as "Off" and is saved as 0 on OK.
  form.choices[id::kRememberPosition] = std::max(IndexOf(kRememberMinutes, settings.rememberPosMinutes), 0);

  form.entries[id::kVolumeStep] = Entries(kVolumeStepPercents, "%");
  // The fraction becomes a rounded percent. Example: 0.05 gives 5.5, truncated to 5, which is
  // index 2. A value that is not listed opens at 2%.
  const int stepIndex = IndexOf(kVolumeStepPercents, static_cast<int>(settings.volumeStep * 100.0 + 0.5));
  form.choices[id::kVolumeStep] = stepIndex >= 0 ? stepIndex : IndexOf(kVolumeStepPercents, 2);

  form.entries[id::kRecordingBitrate] = Entries(kBitratesKbps, " kbps");
  const int bitrateIndex = IndexOf(kBitratesKbps, settings.recordingBitrateKbps);
  // A bitrate that is not listed opens at 192 kbps.
  form.choices[id::kRecordingBitrate] = bitrateIndex >= 0 ? bitrateIndex : IndexOf(kBitratesKbps, 192);
  // Reads the clamped format index set in the loop above, so that loop must run before this line.
  if (!BitrateApplies(form.choices[id::kRecordingFormat])) form.disabled.push_back(id::kRecordingBitrate);

  FillMillisecondChoice(form, id::kBufferSize, kBufferSizesMs, settings.bufferSizeMs);
  FillMillisecondChoice(form, id::kUpdatePeriod, kUpdatePeriodsMs, settings.updatePeriodMs);

  form.entries[id::kAntiAliasLength] = Entries(kFilterLengths, "");
  const int lengthIndex = IndexOf(kFilterLengths, settings.soundTouchAntiAliasFilterLength);
  // A filter length that is not listed opens at 32.
  form.choices[id::kAntiAliasLength] = lengthIndex >= 0 ? lengthIndex : IndexOf(kFilterLengths, 32);

  form.entries[id::kLanguage] = {"English", "Français"};
  // Any language other than "fr" opens as English.
  form.choices[id::kLanguage] = settings.language == "fr" ? 1 : 0;
  return form;
}

OptionsOutcome ApplyOptions(const OptionsForm& form, Settings& settings) {
  OptionsOutcome outcome;
  const bool hadFileTypes = settings.registerFileTypes;
  // The file-type flag is sampled before the checks are written back, so fileTypesChanged reports
  // only a real flip.
  for (const CheckField& check : kChecks) settings.*check.field = CheckOf(form, check.id, settings.*check.field);
  outcome.fileTypesChanged = settings.registerFileTypes != hadFileTypes;

  if (const std::string* rewind = TextOf(form, id::kRewindOnPause)) {
    if (const auto value = WholeNumber(*rewind)) {
      // 0x7FFFFFFF is the largest int. Negative input becomes 0, and text that is not a whole
      // number keeps the old value.
      settings.rewindOnPauseMs = static_cast<int>(std::clamp<long long>(*value, 0, 0x7FFFFFFF));
    }
  }
  for (const TextField& text : kTexts) {
    if (const std::string* typed = TextOf(form, text.id)) settings.*text.field = LimitCharacters(*typed, text.limit);
  }

  if (const int step = ChoiceOf(form, id::kVolumeStep); step >= 0 && step < static_cast<int>(kVolumeStepPercents.size())) {
    settings.volumeStep = kVolumeStepPercents[static_cast<std::size_t>(step)] / 100.0;
  }
  if (const int minutes = ChoiceOf(form, id::kRememberPosition);
      minutes >= 0 && minutes < static_cast<int>(kRememberMinutes.size())) {
    settings.rememberPosMinutes = kRememberMinutes[static_cast<std::size_t>(minutes)];
  }
  // The device is only reported in the outcome; the settings record is not touched here.
  if (const int device = ChoiceOf(form, id::kOutputDevice);
      device >= 0 && static_cast<std::size_t>(device) < form.deviceNumbers.size()) {
    outcome.chosenDevice = form.deviceNumbers[static_cast<std::size_t>(device)];
  }

  for (std::size_t i = 0; i < std::size(id::kSeekAmounts); ++i) {
    settings.seekAmountEnabled[i] = CheckOf(form, id::kSeekAmounts[i], settings.seekAmountEnabled[i]);
  }
  const auto firstSeek = std::find(settings.seekAmountEnabled.begin(), settings.seekAmountEnabled.end(), true);
  const bool currentSeekEnabled = settings.currentSeek >= 0 && settings.currentSeek < kSeekAmountCount &&
                                  settings.seekAmountEnabled[static_cast<std::size_t>(settings.currentSeek)];
  // If the current seek amount was just unchecked, it moves to the first enabled one; with none
  // enabled it stays. Example: enabled {false, true, true} with current 0 becomes 1.
  if (!currentSeekEnabled && firstSeek != settings.seekAmountEnabled.end()) {
    settings.currentSeek = static_cast<int>(firstSeek - settings.seekAmountEnabled.begin());
  }

  for (std::size_t i = 0; i < std::size(id::kStreamEffects); ++i) {
    settings.streamEffectEnabled[i] = CheckOf(form, id::kStreamEffects[i], settings.streamEffectEnabled[i]);
  }
  const auto firstEffect = std::find(settings.streamEffectEnabled.begin(), settings.streamEffectEnabled.end(), true);
  const bool currentEffectEnabled = settings.currentEffect >= 0 && settings.currentEffect < kStreamEffectCount &&
                                    settings.streamEffectEnabled[static_cast<std::size_t>(settings.currentEffect)];
  // The same rule as for seek amounts, applied to the current stream effect.
  if (!currentEffectEnabled && firstEffect != settings.streamEffectEnabled.end()) {
    settings.currentEffect = static_cast<int>(firstEffect - settings.streamEffectEnabled.begin());
  }
  for (std::size_t i = 0; i < std::size(id::kDspSwitches); ++i) {
    settings.*kDspFields[i] = CheckOf(form, id::kDspSwitches[i], settings.*kDspFields[i]);
  }
  for (const IndexChoice& choice : IndexChoices()) {
    const int index = ChoiceOf(form, choice.id);
    if (index >= 0 && index < static_cast<int>(choice.entries.size())) settings.*choice.field = index;
  }

  TakeMillisecondChoice(form, id::kBufferSize, kBufferSizesMs, settings.bufferSizeMs);
  TakeMillisecondChoice(form, id::kUpdatePeriod, kUpdatePeriodsMs, settings.updatePeriodMs);

  for (const GuardedFrequency& frequency : kFrequencies) {
    if (const std::string* typed = TextOf(form, frequency.id)) {
      // LeadingNumber lets "300 Hz" count as 300; 0 from unreadable text is refused by every
      // band's range.
      const double value = LeadingNumber(*typed);
      if (value >= frequency.low && value <= frequency.high) settings.*frequency.field = value;
    }
  }
  if (const int bitrate = ChoiceOf(form, id::kRecordingBitrate);
      bitrate >= 0 && bitrate < static_cast<int>(kBitratesKbps.size())) {
    settings.recordingBitrateKbps = kBitratesKbps[static_cast<std::size_t>(bitrate)];
  }
  if (const int length = ChoiceOf(form, id::kAntiAliasLength);
      length >= 0 && length < static_cast<int>(kFilterLengths.size())) {
    settings.soundTouchAntiAliasFilterLength = kFilterLengths[static_cast<std::size_t>(length)];
  }
  for (const GuardedNumber& number : kGuardedNumbers) {
    const std::string* typed = TextOf(form, number.id);
    const std::optional<long long> value = typed != nullptr ? WholeNumber(*typed) : std::nullopt;
    // The range check runs on the long long before the int cast, so a huge typed number cannot
    // wrap into range.
    if (value && *value >= number.low && *value <= number.high) settings.*number.field = static_cast<int>(*value);
  }

  // Index 1 means "fr" and any other index "en"; -1 (no selection) skips the step. languageChanged
  // is set only when the language really changes.
  const std::string language = ChoiceOf(form, id::kLanguage) == 1 ? "fr" : "en";
  if (ChoiceOf(form, id::kLanguage) >= 0 && language != settings.language) {
    settings.language = language;
    outcome.languageChanged = true;
  }
  return outcome;
}

}  // namespace harkwell
