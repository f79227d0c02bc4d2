// Loading the settings record from the settings file and writing it back,
// by walking the settings table.
#include "settings/settings_io.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "settings/number_text.h"
#include "settings/settings_table.h"
#include "settings/ytdlp_location.h"

namespace harkwell {
namespace {

// Used for Real1 to Real3 and for both optional forms, so every real-valued key is cut at the same
// length before ParseLeadingReal sees it.
constexpr std::size_t kRealTextChars = 32;  // atof reads at most 31 characters
// Read length for the stored ApiKey before it is unprotected; the clear key is then cut to the
// row's own textChars, which is 512 for ApiKey.
constexpr std::size_t kProtectedTextChars = 8192;  // protected forms are longer than the key
// Read length for each FileN entry of the RecentFiles section when the effect settings load.
constexpr std::size_t kRecentFileChars = 260;

// Converts a double for an int field: NaN and infinities give 0, other values are clamped to the
// int range and the cast drops the fraction, so 3.9 gives 3 and -3.9 gives -3.
int RoundTowardZeroToInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Number fields of the record, whatever their type.
double ReadNumber(const Settings& settings, const SettingField& field) {
  // Gives every numeric field as a double so that Correct and WrittenText can treat all forms
  // alike: flags give 1 or 0, an unset DSP parameter gives 0, and text fields and the monostate of
  // the reverb switch give 0.
  return std::visit(
      [&](const auto& target) -> double {
        using T = std::decay_t<decltype(target)>;
        if constexpr (std::is_same_v<T, SeekAmountSlot>) {
          return settings.seekAmountEnabled[static_cast<std::size_t>(target.index)] ? 1 : 0;
        } else if constexpr (std::is_same_v<T, StreamEffectSlot>) {
          return settings.streamEffectEnabled[static_cast<std::size_t>(target.index)] ? 1 : 0;
        } else if constexpr (std::is_same_v<T, DspParameterSlot>) {
          return settings.dspParameters[static_cast<std::size_t>(target.index)].value_or(0.0);
        } else if constexpr (std::is_same_v<T, bool Settings::*>) {
          return settings.*target ? 1 : 0;
        } else if constexpr (std::is_same_v<T, int Settings::*> || std::is_same_v<T, double Settings::*>) {
          return static_cast<double>(settings.*target);
        } else {
          return 0;
        }
      },
      field);
}

// Counterpart of ReadNumber: any non-zero value makes a flag true, int fields go through
// RoundTowardZeroToInt, and doubles and DSP slots take the value as it is, which also makes a slot
// set. Text and monostate fields are left untouched.
void StoreNumber(Settings& settings, const SettingField& field, double value) {
  std::visit(
      [&](const auto& target) {
        using T = std::decay_t<decltype(target)>;
        if constexpr (std::is_same_v<T, SeekAmountSlot>) {
          settings.seekAmountEnabled[static_cast<std::size_t>(target.index)] = value != 0;
        } else if constexpr (std::is_same_v<T, StreamEffectSlot>) {
          settings.streamEffectEnabled[static_cast<std::size_t>(target.index)] = value != 0;
        } else if constexpr (std::is_same_v<T, DspParameterSlot>) {
          settings.dspParameters[static_cast<std::size_t>(target.index)] = value;
        } else if constexpr (std::is_same_v<T, bool Settings::*>) {
          settings.*target = value != 0;
        } else if constexpr (std::is_same_v<T, int Settings::*>) {
          settings.*target = RoundTowardZeroToInt(value);
        } else if constexpr (std::is_same_v<T, double Settings::*>) {
          settings.*target = value;
        }
      },
      field);
}

// Only for rows whose field holds a std::string member pointer; for any other alternative std::get
// throws std::bad_variant_access.
std::string& TextField(Settings& settings, const SettingField& field) {
  return settings.*std::get<std::string Settings::*>(field);
}

// Default for GetInt, taken from the row's text default: atoi of "500" is 500, and of "" is 0.
int DefaultInt(const SettingRow& row) { return std::atoi(row.defaultText); }

void ReadProtectedSecret(const IniFile& ini, const SettingRow& row, Settings& settings, SecretStore& secrets) {
  // The empty default makes a missing key take the else branch below, leaving an empty key.
  const std::string stored = ini.GetString(row.section, row.key, "", kProtectedTextChars);
  std::string& key = TextField(settings, row.field);
  const auto fitKey = [&](std::string_view text) {
    return IniFile::ValueAsText(text, static_cast<std::size_t>(row.textChars));
  };
  // A protected value that cannot be unprotected leaves the key empty but records the stored text
  // with an empty plain copy. WriteProtectedSecret then finds key == apiKeyStoredPlain and writes
  // the stored text back unchanged, unless the user has typed a new key.
  if (!stored.empty() && secrets.IsProtected(stored)) {
    const auto secret = secrets.Unprotect(stored);
    key = secret ? fitKey(*secret) : std::string();
    settings.apiKeyStoredText = stored;
    settings.apiKeyStoredPlain = key;
  } else {
    // Typed in by hand (or stored unprotected): used as it is, protected at
    // the next save.
    key = fitKey(stored);
    // With both copies cleared, any non-empty key differs from apiKeyStoredPlain at save time, so
    // it goes through Protect.
    settings.apiKeyStoredText.clear();
    settings.apiKeyStoredPlain.clear();
  }
}

// Reads one row into the record without any correction; Correct runs later. The secrets and
// context pointers are null on the effect load, whose rows use neither form that needs them, and a
// null pointer just skips that form.
void ReadRow(const IniFile& ini, const SettingRow& row, Settings& settings, SecretStore* secrets,
             const SettingsLoadContext* context) {
  switch (row.form) {
    case ValueForm::Boolean:
    case ValueForm::Integer:
      StoreNumber(settings, row.field, ini.GetInt(row.section, row.key, DefaultInt(row)));
      break;
    case ValueForm::Percent:
      // A stored 2 becomes 0.02, and the default "100" becomes 1.0.
      StoreNumber(settings, row.field, ini.GetInt(row.section, row.key, DefaultInt(row)) / 100.0);
      break;
    case ValueForm::Real1:
    case ValueForm::Real2:
    case ValueForm::Real3:
      StoreNumber(settings, row.field,
                  ParseLeadingReal(ini.GetString(row.section, row.key, row.defaultText, kRealTextChars)));
      break;
    case ValueForm::Text:
      TextField(settings, row.field) =
          ini.GetString(row.section, row.key, row.defaultText, static_cast<std::size_t>(row.textChars));
      break;
    case ValueForm::OptionalReal2:
    case ValueForm::OptionalReal3: {
      // There is no default here: a missing or empty value leaves the DSP slot unset rather than
      // 0.
      const std::string text = ini.GetString(row.section, row.key, "", kRealTextChars);
      auto& slot = settings.dspParameters[static_cast<std::size_t>(std::get<DspParameterSlot>(row.field).index)];
      slot = text.empty() ? std::nullopt : std::optional<double>(ParseLeadingReal(text));
      break;
    }
    case ValueForm::ReverbSwitch:
      break;  // the reverb follows ReverbAlgorithm
    // The file's value is not read; each main load searches for the location again, from the
    // executable folder and the environment.
    case ValueForm::DetectedYtdlp:
      if (context != nullptr) {
        TextField(settings, row.field) = DetectYtdlpLocation(context->executableDirectory, context->environment);
      }
      break;
    case ValueForm::ProtectedSecret:
      if (secrets != nullptr) ReadProtectedSecret(ini, row, settings, *secrets);
      break;
  }
}

// CurrentSeek: a value that does not name an enabled amount becomes the first
// enabled amount, or 1 when none is enabled.
int CorrectSeekAmount(const Settings& settings, int value) {
  const auto& enabled = settings.seekAmountEnabled;
  // Keeps the value when it names an enabled amount. Example: with only Seek5s enabled (index 1),
  // a stored 7 becomes 1; with no amount enabled, it also becomes 1.
  if (value >= 0 && value < kSeekAmountCount && enabled[static_cast<std::size_t>(value)]) return value;
  const auto first = std::find(enabled.begin(), enabled.end(), true);
  return first == enabled.end() ? 1 : static_cast<int>(first - enabled.begin());
}

int CorrectEffect(const Settings& settings, int value) {
  const auto& enabled = settings.streamEffectEnabled;
  // Same rule for stream effects, but with none enabled the result is 0. Example: with Volume off
  // and Tempo on, a stored 0 becomes 2.
  if (value >= 0 && value < kStreamEffectCount && enabled[static_cast<std::size_t>(value)]) return value;
  const auto first = std::find(enabled.begin(), enabled.end(), true);
  return first == enabled.end() ? 0 : static_cast<int>(first - enabled.begin());
}

// Applies the row's load-time rule to the value already read. The value is taken once, as a
// double, and int fields are stored back through RoundTowardZeroToInt.
void Correct(const SettingRow& row, Settings& settings, const SettingsLoadContext& context) {
  const Correction& rule = row.correction;
  const double value = ReadNumber(settings, row.field);
  switch (rule.kind) {
    case CorrectionKind::None:
      break;
    case CorrectionKind::Clamp:
      StoreNumber(settings, row.field, std::clamp(value, rule.low, rule.high));
      break;
    case CorrectionKind::RangeElseFallback:
      // Example: RepeatMode 5 is outside 0..2 and becomes 0, while 1 stays 1.
      if (value < rule.low || value > rule.high) StoreNumber(settings, row.field, rule.fallback);
      break;
    case CorrectionKind::VolumeLimit:
      // Depends on allowAmplify having been read already: a stored 250 (2.5) stays 2.5 with
      // amplification on and becomes 1.0 without it.
      StoreNumber(settings, row.field, std::clamp(value, 0.0, settings.allowAmplify ? 4.0 : 1.0));
      break;
    case CorrectionKind::EnabledSeekAmount:
      StoreNumber(settings, row.field, CorrectSeekAmount(settings, static_cast<int>(value)));
      break;
    case CorrectionKind::EnabledEffect:
      StoreNumber(settings, row.field, CorrectEffect(settings, static_cast<int>(value)));
      break;
    case CorrectionKind::DefaultLanguage:
      // Fills an empty Language from the context, which is "en" unless the caller sets another.
      if (TextField(settings, row.field).empty()) TextField(settings, row.field) = context.defaultUiLanguage;
      break;
  }
}

// Gives the text that one row puts in the file. ProtectedSecret rows get empty text here, because
// StoreSettings sends them to WriteProtectedSecret instead.
std::string WrittenText(const SettingRow& row, const Settings& settings) {
  const double value = ReadNumber(settings, row.field);
  switch (row.form) {
    case ValueForm::Boolean:
      return value != 0 ? "1" : "0";
    case ValueForm::Integer:
      return std::to_string(RoundTowardZeroToInt(value));
    case ValueForm::Percent:
      // Adding 0.5 before truncating rounds to the nearest percent: 0.0199 gives 2.49 and then 2,
      // and 1.0 gives 100.5 and then 100.
      return std::to_string(RoundTowardZeroToInt(value * 100 + 0.5));
    case ValueForm::Real1:
      return FormatFixed(value, 1);
    case ValueForm::Real2:
      return FormatFixed(value, 2);
    case ValueForm::Real3:
      return FormatFixed(value, 3);
    case ValueForm::Text:
    case ValueForm::DetectedYtdlp:
      // The detected yt-dlp location is written like any plain text value.
      return settings.*std::get<std::string Settings::*>(row.field);
    case ValueForm::OptionalReal2:
    case ValueForm::OptionalReal3: {
      const auto& slot = settings.dspParameters[static_cast<std::size_t>(std::get<DspParameterSlot>(row.field).index)];
      // An unset slot is written as an empty value, so the next load reads it back as unset.
      if (!slot) return {};
      return FormatFixed(*slot, row.form == ValueForm::OptionalReal3 ? 3 : 2);
    }
    case ValueForm::ReverbSwitch:
      // Has no field in the record and is derived from ReverbAlgorithm: 0 writes "0", and 1 to 3
      // write "1".
      return settings.reverbAlgorithm != 0 ? "1" : "0";
    case ValueForm::ProtectedSecret:
      break;  // written by WriteProtectedSecret
  }
  return {};
}

// The key goes to the file only in protected form. When it cannot be
// protected the line is left as it stands: no clear text is added, and
// nothing the user stored is lost.
void WriteProtectedSecret(IniFile& ini, const SettingRow& row, Settings& settings, SecretStore& secrets) {
  const std::string& key = settings.*std::get<std::string Settings::*>(row.field);
  // Comparing with the plain copy from the load or the last save keeps the same key from being
  // protected again at every save.
  if (key == settings.apiKeyStoredPlain) {
    // Unchanged, or a stored value that could not be read and that the user
    // has not replaced: keep what the file holds.
    ini.SetString(row.section, row.key, settings.apiKeyStoredText);
    return;
  }
  if (key.empty()) {
    // Clearing the key also hands the previous stored form to the secret store's Forget before the
    // line is written empty.
    secrets.Forget(settings.apiKeyStoredText);
    settings.apiKeyStoredText.clear();
    settings.apiKeyStoredPlain.clear();
    ini.SetString(row.section, row.key, "");
    return;
  }
  // The previous stored form is passed along with the new key.
  const auto stored = secrets.Protect(key, settings.apiKeyStoredText);
  // If protecting or setting the line fails, the stored copies stay as they were, so the next save
  // compares against the old values and tries again.
  if (!stored || !ini.SetString(row.section, row.key, *stored)) return;
  settings.apiKeyStoredText = *stored;
  settings.apiKeyStoredPlain = key;
}

// Numbers the entries by position among the files kept, so skipped names leave no gaps: ["a", "",
// "b"] gives File0=a and File1=b.
void WriteRecentFiles(IniFile& ini, const std::vector<std::string>& recentFiles) {
  IniFile::Entries entries;
  for (const std::string& file : recentFiles) {
    // At most kRecentFilesLimit entries are written, the same count that LoadEffectSettings reads
    // back.
    if (entries.size() == static_cast<std::size_t>(kRecentFilesLimit)) break;
    // A name with a line break cannot be stored in a line-based file.
    if (file.empty() || file.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) continue;
    entries.emplace_back("File" + std::to_string(entries.size()), file);
  }
  ini.ReplaceSection("RecentFiles", entries);
}

}  // namespace

// Reads every main row, then resets deviceIndex, then corrects every main row in table order.
void LoadSettings(const IniFile& ini, Settings& settings, SecretStore& secrets, const SettingsLoadContext& context) {
  const auto rows = SettingsTable();
  for (const SettingRow& row : rows) {
    if (row.table == SettingsTableId::Main) ReadRow(ini, row, settings, &secrets, &context);
  }
  // deviceIndex has no row in the table and is reset to -1 on each load.
  settings.deviceIndex = -1;
  // Corrections run once everything is read: some depend on other keys
  // (AllowAmplify, the enabled seek amounts and stream effects).
  for (const SettingRow& row : rows) {
    if (row.table == SettingsTableId::Main) Correct(row, settings, context);
  }
}

// Every effect row has no correction, so reading and correcting row by row is enough; noContext is
// there only because Correct takes a context.
void LoadEffectSettings(const IniFile& ini, Settings& settings) {
  const SettingsLoadContext noContext;
  for (const SettingRow& row : SettingsTable()) {
    if (row.table != SettingsTableId::Effect) continue;
    ReadRow(ini, row, settings, nullptr, nullptr);
    Correct(row, settings, noContext);
  }
  // Rebuilds the list from File0 upward: empty or missing keys are skipped, and no more than
  // kRecentFilesLimit keys are looked at.
  settings.recentFiles.clear();
  for (int i = 0; i < kRecentFilesLimit; ++i) {
    std::string file = ini.GetString("RecentFiles", "File" + std::to_string(i), "", kRecentFileChars);
    if (!file.empty()) settings.recentFiles.push_back(std::move(file));
  }
}

// Unlike the two loads, this writes the rows of both tables in one pass, in table order.
void StoreSettings(IniFile& ini, Settings& settings, SecretStore& secrets) {
  for (const SettingRow& row : SettingsTable()) {
    if (row.form == ValueForm::ProtectedSecret) {
      WriteProtectedSecret(ini, row, settings, secrets);
    } else {
      ini.SetString(row.section, row.key, WrittenText(row, settings));
    }
  }
  WriteRecentFiles(ini, settings.recentFiles);
}

bool SaveSettings(IniFile& ini, Settings& settings, SecretStore& secrets) {
  StoreSettings(ini, settings, secrets);
  // StoreSettings always runs first, so the document holds the new values even when Save returns
  // false.
  return ini.Save();
}

}  // namespace harkwell
