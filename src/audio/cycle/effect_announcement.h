// The spoken form of an effect parameter's value: name, number and unit, with
// the precision each kind of parameter needs (volume in whole percent, rate in
// hundredths, signed semitones and EQ gains, the 3D switches as words).
#pragma once

#include <string>

namespace harkwell::audio {

// At most 63 characters; empty for an id outside the table. Not localized:
// the parameter names are spoken as they stand in every language.
std::string FormatEffectAnnouncement(int id, float value);

}  // namespace harkwell::audio
