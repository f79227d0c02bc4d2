// Numbers as the settings file holds them: read with atof's forgiving rules,
// written with a fixed number of decimals, both independent of the C locale.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// atof: leading blanks, optional sign, the longest number that follows;
// anything unreadable gives 0, and so does NaN, which no setting can use.
double ParseLeadingReal(std::string_view text);
// printf's "%.Nf" with a '.' whatever the locale.
std::string FormatFixed(double value, int decimals);

}  // namespace harkwell
