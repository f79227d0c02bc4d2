// Formatting of the effect announcements, one rule per kind of parameter.
// Numbers go through FormatFixed so a French locale cannot turn "1.06x"
// into "1,06x".
#include "audio/cycle/effect_announcement.h"

#include <cmath>
#include <cstddef>

#include "audio/effects/effect_parameters.h"
#include "settings/number_text.h"

namespace harkwell::audio {

namespace {
namespace ep = effect_parameter;

constexpr std::size_t kAnnouncementMaxCharacters = 63;

// "%.0f" turns -0.3 into "-0"; a value that rounds to nothing is spoken as 0.
double WithoutNegativeZero(double value) { return std::fabs(value) <= 0.5 ? 0.0 : value; }

bool IsSigned(int id) {
  return id == ep::kPitch || id == ep::kEqBass || id == ep::kEqMid || id == ep::kEqTreble;
}

std::string FormatNumber(int id, double value) {
  if (id == ep::kVolume) return std::to_string(static_cast<int>(value * 100.0 + 0.5));
  if (id == ep::kRate) return FormatFixed(value, 2);
  const double shown = WithoutNegativeZero(value);
  if (IsSigned(id) && shown >= 0.0) return "+" + FormatFixed(shown, 0);
  return FormatFixed(shown, 0);
}
}  // namespace

std::string FormatEffectAnnouncement(int id, float value) {
  const EffectParameterInfo* row = FindEffectParameter(id);
  if (row == nullptr) return {};
  const double v = std::isfinite(value) ? static_cast<double>(value) : 0.0;
  std::string text;
  if (id == ep::k3dMode) {
    text = std::string("3D Mode: ") + (v >= 0.5 ? "5.1 Surround" : "Binaural");
  } else if (id == ep::k3dRearSpeaker) {
    text = std::string("3D Rear Speaker: ") + (v >= 0.5 ? "On" : "Off");
  } else {
    text = std::string(row->name) + " " + FormatNumber(id, v) + row->suffix;
  }
  // The names are ASCII, so cutting by bytes cannot split a character.
  if (text.size() > kAnnouncementMaxCharacters) text.resize(kAnnouncementMaxCharacters);
  return text;
}

}  // namespace harkwell::audio
