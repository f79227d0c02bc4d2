// The settings table as data: one row per key of the settings file with its
// section, default, load-time correction, written form and record field.
#include "settings/settings_table.h"

#include <vector>

namespace harkwell {
namespace {

using S = Settings;
using F = ValueForm;

// The row with no load-time rule; every Flag row and every effect row uses it.
constexpr Correction kNone{};
// Clamp does not use fallback, so it is left at 0.
constexpr Correction Clamp(double low, double high) { return {CorrectionKind::Clamp, low, high, 0}; }
constexpr Correction RangeElse(double low, double high, double fallback) {
  return {CorrectionKind::RangeElseFallback, low, high, fallback};
}
// For the kinds that take no numbers: VolumeLimit, EnabledSeekAmount, EnabledEffect and
// DefaultLanguage.
constexpr Correction Rule(CorrectionKind kind) { return {kind, 0, 0, 0}; }

// Boolean rows never have a correction; the default text goes through atoi, so "1" means on.
SettingRow Flag(const char* section, const char* key, const char* defaultText, SettingField field) {
  return {section, key, F::Boolean, defaultText, kNone, field};
}
SettingRow Integer(const char* section, const char* key, const char* defaultText, Correction correction,
                   int S::*field) {
  return {section, key, F::Integer, defaultText, correction, field};
}
// chars is the read buffer size with the terminator counted, so 256 allows 255 characters.
SettingRow Text(const char* section, const char* key, int chars, const char* defaultText, std::string S::*field) {
  return {section, key, F::Text, defaultText, kNone, field, SettingsTableId::Main, chars};
}

// Index i is both the key for seekAmountEnabled[i] and the number that CurrentSeek stores, so
// reordering changes what saved CurrentSeek values mean.
constexpr const char* kSeekKeys[kSeekAmountCount] = {"Seek1s",  "Seek5s", "Seek10s", "Seek30s",
                                                     "Seek1m",  "Seek5m", "Seek10m", "Seek30m",
                                                     "Seek1h",  "Seek1t", "Seek5t",  "Seek10t"};
// Index order matches streamEffectEnabled and CurrentEffect, where 0 is also the fallback when no
// effect is enabled.
constexpr const char* kStreamEffectKeys[kStreamEffectCount] = {"Volume", "Pitch", "Tempo", "Rate"};
// Index i names dspParameters[i]; the DSPParams rows and DspParameterName both follow this order.
constexpr const char* kDspParameterKeys[kDspParameterCount] = {
    "ReverbMix",      "ReverbRoom",        "ReverbDamp",    "DX8ReverbTime", "DX8ReverbHFRatio", "DX8ReverbMix",
    "I3DL2Room",      "I3DL2DecayTime",    "I3DL2Diffusion", "I3DL2Density", "EchoDelay",        "EchoFeedback",
    "EchoMix",        "EQPreamp",          "EQBass",        "EQMid",         "EQTreble",         "CompThreshold",
    "CompRatio",      "CompAttack",        "CompRelease",   "CompGain",      "StereoWidth",      "CenterCancel",
    "ConvolutionMix", "ConvolutionGain",   "SpatialBlend",  "SpatialWidth",  "SpatialRotation",  "SpatialMode",
    "SpatialRearCenter", "SpatialX",       "SpatialY",      "SpatialZ"};

// Row order is the order in which keys are read, corrected and written.
std::vector<SettingRow> MainRows() {
  // Percent defaults are given as they stand in the file: VolumeStep "2" loads as 0.02 and Volume
  // "100" as 1.0. YtdlpPath and ApiKey are built directly, since no helper makes their forms.
  std::vector<SettingRow> rows = {
      Text("Playback", "DeviceName", 256, "", &S::deviceName),
      Integer("Playback", "RewindOnPauseMs", "0", Clamp(0, 2147483647.0), &S::rewindOnPauseMs),
      Flag("Playback", "AllowAmplify", "0", &S::allowAmplify),
      Flag("Playback", "RememberState", "0", &S::rememberState),
      Integer("Playback", "RememberPosMinutes", "0", kNone, &S::rememberPosMinutes),
      Flag("Playback", "BringToFront", "1", &S::bringToFront),
      Flag("Playback", "MinimizeToTray", "1", &S::minimizeToTray),
      Flag("Playback", "LoadFolder", "0", &S::loadFolder),
      Flag("Playback", "RegisterFileTypes", "0", &S::registerFileTypes),
      {"Playback", "VolumeStep", F::Percent, "2", Clamp(0.01, 0.25), &S::volumeStep},
      Flag("Playback", "ShowTitleInWindow", "1", &S::showTitleInWindow),
      {"Playback", "Volume", F::Percent, "100", Rule(CorrectionKind::VolumeLimit), &S::volume},
      {"Playback", "Pitch", F::Real1, "0", Clamp(-12, 12), &S::pitchSemitones},
      {"Playback", "Tempo", F::Real1, "0", Clamp(-75, 200), &S::tempoPercent},
      {"Playback", "Rate", F::Real2, "1.0", Clamp(0.25, 4), &S::rate},
      Flag("Playback", "Shuffle", "0", &S::shuffle),
      Flag("Playback", "AutoAdvance", "1", &S::autoAdvance),
      Integer("Playback", "RepeatMode", "0", RangeElse(0, 2, 0), &S::repeatMode),
      Flag("Playback", "PlaylistFollow", "1", &S::playlistFollow),
      Flag("Playback", "CheckForUpdates", "1", &S::checkForUpdates),
      Flag("Playback", "AllowMultipleInstances", "0", &S::allowMultipleInstances),
      Integer("Advanced", "BufferSize", "500", Clamp(100, 5000), &S::bufferSizeMs),
      Integer("Advanced", "UpdatePeriod", "100", Clamp(5, 500), &S::updatePeriodMs),
      Integer("Advanced", "TempoAlgorithm", "0", RangeElse(0, 2, 0), &S::tempoAlgorithm),
      Flag("Advanced", "LegacyVolume", "0", &S::legacyVolume),
      Flag("Advanced", "DisableBatchDelay", "0", &S::disableBatchDelay),
      {"Advanced", "EQBassFreq", F::Real1, "50", kNone, &S::eqBassFrequencyHz},
      {"Advanced", "EQMidFreq", F::Real1, "1000", kNone, &S::eqMidFrequencyHz},
      {"Advanced", "EQTrebleFreq", F::Real1, "12000", kNone, &S::eqTrebleFrequencyHz},
      Flag("SoundTouch", "AntiAliasFilter", "1", &S::soundTouchAntiAliasFilter),
      Integer("SoundTouch", "AAFilterLength", "32", Clamp(8, 128), &S::soundTouchAntiAliasFilterLength),
      Flag("SoundTouch", "QuickAlgorithm", "0", &S::soundTouchQuickAlgorithm),
      Integer("SoundTouch", "SequenceMs", "82", Clamp(0, 200), &S::soundTouchSequenceMs),
      Integer("SoundTouch", "SeekWindowMs", "28", Clamp(0, 100), &S::soundTouchSeekWindowMs),
      Integer("SoundTouch", "OverlapMs", "8", Clamp(0, 50), &S::soundTouchOverlapMs),
      Flag("SoundTouch", "PreventClick", "0", &S::soundTouchPreventClick),
      Integer("SoundTouch", "Algorithm", "1", Clamp(0, 2), &S::soundTouchAlgorithm),
      Flag("Speedy", "NonlinearSpeedup", "1", &S::speedyNonlinearSpeedup),
      Integer("Signalsmith", "Preset", "0", Clamp(0, 1), &S::signalsmithPreset),
      Integer("Signalsmith", "TonalityLimit", "0", Clamp(0, 20000), &S::signalsmithTonalityLimitHz),
      Integer("Effects", "ReverbAlgorithm", "0", Clamp(0, 3), &S::reverbAlgorithm),
      Text("MIDI", "SoundFont", 260, "", &S::soundFont),
      Integer("MIDI", "MaxVoices", "128", Clamp(1, 1000), &S::midiMaxVoices),
      Flag("MIDI", "SincInterp", "0", &S::midiSincInterpolation),
      {"YouTube", "YtdlpPath", F::DetectedYtdlp, "", kNone, &S::ytdlpPath, SettingsTableId::Main, 512},
      {"YouTube", "ApiKey", F::ProtectedSecret, "", kNone, &S::apiKey, SettingsTableId::Main, 512},
      Text("Downloads", "Path", 512, "", &S::downloadsPath),
      Flag("Downloads", "OrganizeByFeed", "0", &S::downloadsOrganizeByFeed),
      Text("Recording", "Path", 512, "", &S::recordingPath),
      Text("Recording", "Template", 512, "%Y-%m-%d_%H-%M-%S", &S::recordingTemplate),
      Integer("Recording", "Format", "0", Clamp(0, 3), &S::recordingFormat),
      Integer("Recording", "Bitrate", "192", kNone, &S::recordingBitrateKbps),
      Flag("Speech", "TrackChange", "0", &S::speakTrackChange),
      Flag("Speech", "Volume", "1", &S::speakVolume),
      Flag("Speech", "Effect", "1", &S::speakEffect),
  };
  for (int i = 0; i < kSeekAmountCount; ++i) {
    // Only Seek5s (index 1) is on by default, which matches CurrentSeek's default of 1.
    rows.push_back(Flag("Movement", kSeekKeys[i], i == 1 ? "1" : "0", SeekAmountSlot{i}));
  }
  rows.push_back(Flag("Movement", "ChapterSeek", "1", &S::chapterSeek));
  // The default 1 names Seek5s. The EnabledSeekAmount rule moves a stored index that is off or out
  // of range to the first enabled amount.
  rows.push_back(Integer("Movement", "CurrentSeek", "1", Rule(CorrectionKind::EnabledSeekAmount), &S::currentSeek));
  for (int i = 0; i < kStreamEffectCount; ++i) {
    // Only Volume (index 0) is on by default, which matches CurrentEffect's default of 0.
    rows.push_back(Flag("Effects", kStreamEffectKeys[i], i == 0 ? "1" : "0", StreamEffectSlot{i}));
  }
  rows.push_back(Integer("Effects", "CurrentEffect", "0", Rule(CorrectionKind::EnabledEffect), &S::currentEffect));
  // Example: a stored 2 is outside 0..1 and loads as 0.
  rows.push_back(Integer("Effects", "RateStepMode", "0", RangeElse(0, 1, 0), &S::rateStepMode));
  rows.push_back(Flag("Video", "HardwareDecoding", "1", &S::videoHardwareDecoding));
  rows.push_back(Text("Video", "VideoOutput", 64, "gpu", &S::videoOutput));
  rows.push_back(Flag("YouTube", "VideoMode", "0", &S::youtubeVideoMode));
  rows.push_back(Text("Services", "RadioBrowserServers", 1024, service_defaults::kRadioBrowserServers, &S::radioBrowserServers));
  rows.push_back(Text("Services", "TuneInBase", 256, service_defaults::kTuneInBase, &S::tuneInBase));
  rows.push_back(Text("Services", "IHeartBase", 256, service_defaults::kIHeartBase, &S::iHeartBase));
  rows.push_back(Text("Services", "ITunesSearchBase", 256, service_defaults::kITunesSearchBase, &S::iTunesSearchBase));
  rows.push_back(Text("Services", "YouTubeApiBase", 256, service_defaults::kYouTubeApiBase, &S::youTubeApiBase));
  rows.push_back(Text("Services", "YouTubeWebBase", 256, service_defaults::kYouTubeWebBase, &S::youTubeWebBase));
  rows.push_back(Text("Services", "YouTubeDomains", 1024, service_defaults::kYouTubeDomains, &S::youTubeDomains));
  rows.push_back(Text("Services", "UpdateApiBase", 256, service_defaults::kUpdateApiBase, &S::updateApiBase));
  rows.push_back(Text("Services", "UpdateWebBase", 256, service_defaults::kUpdateWebBase, &S::updateWebBase));
  rows.push_back(Text("Services", "UpdateRepository", 256, service_defaults::kUpdateRepository, &S::updateRepository));
  // Defaults to empty so that the DefaultLanguage rule can supply the context's language at load;
  // a buffer of 8 allows up to 7 characters.
  rows.push_back({"General", "Language", F::Text, "", Rule(CorrectionKind::DefaultLanguage), &S::language,
                  SettingsTableId::Main, 8});
  return rows;
}

// Marks every row added here as the effect table, so LoadSettings skips it and LoadEffectSettings
// reads it, while StoreSettings writes both tables.
void AppendEffectRows(std::vector<SettingRow>& rows) {
  const auto effect = [&](SettingRow row) {
    row.table = SettingsTableId::Effect;
    rows.push_back(row);
  };
  // The reverb switch has no record field: ReadRow ignores it, and WrittenText derives it from
  // reverbAlgorithm.
  effect({"DSPEffects", "Reverb", F::ReverbSwitch, "0", kNone, std::monostate{}});
  effect(Flag("DSPEffects", "Echo", "0", &S::echoEnabled));
  effect(Flag("DSPEffects", "EQ", "0", &S::eqEnabled));
  effect(Flag("DSPEffects", "Compressor", "0", &S::compressorEnabled));
  effect(Flag("DSPEffects", "StereoWidth", "0", &S::stereoWidthEnabled));
  effect(Flag("DSPEffects", "CenterCancel", "0", &S::centerCancelEnabled));
  effect(Flag("DSPEffects", "Convolution", "0", &S::convolutionEnabled));
  effect(Flag("DSPEffects", "SpatialAudio", "0", &S::spatialAudioEnabled));
  effect(Text("DSPEffects", "ConvolutionIR", 260, "", &S::convolutionImpulseResponse));
  for (int i = 0; i < kDspParameterCount; ++i) {
    const std::string_view key = kDspParameterKeys[i];
    // Only DX8ReverbHFRatio is written with three decimals; every other parameter uses two.
    const ValueForm form = key == "DX8ReverbHFRatio" ? F::OptionalReal3 : F::OptionalReal2;
    // The empty default means a parameter missing from the file stays unset.
    effect({"DSPParams", kDspParameterKeys[i], form, "", kNone, DspParameterSlot{i}});
  }
}

}  // namespace

// The table is built once, on the first call, and C++ makes that safe across threads for a
// function-local static. The span stays valid for the life of the program and lists the main rows
// first, then the effect rows.
std::span<const SettingRow> SettingsTable() {
  static const std::vector<SettingRow> rows = [] {
    std::vector<SettingRow> all = MainRows();
    AppendEffectRows(all);
    return all;
  }();
  return rows;
}

const char* DspParameterName(int index) {
  // An index outside 0 to kDspParameterCount - 1 gives an empty name instead of reading past the
  // array.
  return index >= 0 && index < kDspParameterCount ? kDspParameterKeys[index] : "";
}

}  // namespace harkwell
