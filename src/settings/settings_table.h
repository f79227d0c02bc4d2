// The settings table as data: one row per key of the settings file with its
// section, default, load-time correction, written form and record field. The
// load and save code walk it; a new setting is one new row.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "settings/settings.h"

namespace harkwell {

// How a value is read and written.
enum class ValueForm {
  Boolean,         // integer read, non-zero is true; "1"/"0"
  Integer,         // profile integer read; "%d"
  Percent,         // profile integer divided by 100; "%d" of x * 100 + 0.5
  Real1,           // atof of at most 31 characters; "%.1f"
  Real2,           // "%.2f"
  Real3,           // "%.3f"
  Text,            // text of at most textChars - 1 characters, written as is
  OptionalReal2,   // empty is unset, else atof; unset written empty, else "%.2f"
  OptionalReal3,   // as OptionalReal2 with "%.3f"
  ReverbSwitch,    // not read; "1" exactly when a reverb algorithm is chosen
  DetectedYtdlp,   // read and discarded; written as the detected location
  ProtectedSecret  // stored protected by the secret store
};

enum class CorrectionKind {
  None,
  Clamp,              // below low becomes low, above high becomes high
  RangeElseFallback,  // outside low..high becomes fallback
  VolumeLimit,        // clamp 0..4 with AllowAmplify, else 0..1
  EnabledSeekAmount,  // CurrentSeek must name an enabled seek amount
  EnabledEffect,      // CurrentEffect must name an enabled stream effect
  DefaultLanguage     // empty becomes the default UI language
};

struct Correction {
  CorrectionKind kind = CorrectionKind::None;
  double low = 0;
  double high = 0;
  double fallback = 0;
};

// Array elements of the record that a member pointer cannot name.
struct SeekAmountSlot { int index; };
struct StreamEffectSlot { int index; };
struct DspParameterSlot { int index; };

using SettingField = std::variant<std::monostate, bool Settings::*, int Settings::*, double Settings::*,
                                  std::string Settings::*, SeekAmountSlot, StreamEffectSlot, DspParameterSlot>;

enum class SettingsTableId { Main, Effect };

struct SettingRow {
  const char* section;
  const char* key;
  ValueForm form;
  const char* defaultText;  // the default as it would stand in the file
  Correction correction;
  SettingField field;
  SettingsTableId table = SettingsTableId::Main;
  int textChars = 0;  // buffer size of text values, terminator included
};

std::span<const SettingRow> SettingsTable();

// The name of DSP parameter slot `index` (0 for effect parameter 4).
const char* DspParameterName(int index);

}  // namespace harkwell
