// Numbers as the settings file holds them: read with atof's forgiving rules,
// written with a fixed number of decimals, both independent of the C locale.
#include "settings/number_text.h"

#include <charconv>
#include <cmath>
#include <locale.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace harkwell {

double ParseLeadingReal(std::string_view text) {
  // strtod in the "C" locale is atof without the user's decimal comma.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text.substr(0, text.find('\0')));
  const double value = cLocale != nullptr ? strtod_l(copy.c_str(), nullptr, cLocale) : std::strtod(copy.c_str(), nullptr);
  return std::isnan(value) ? 0.0 : value;
}

std::string FormatFixed(double value, int decimals) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return "0";
  return std::string(buffer, result.ptr);
}

}  // namespace harkwell
