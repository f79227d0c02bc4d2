// Filling the "%d" of a translated announcement ("%d episodes") with
// numbers. The format comes from the catalogue, so it never reaches printf.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace harkwell {

// Each "%d" takes the next number ("" when they run out); "%%" is a percent sign.
inline std::string WithNumbers(std::string_view format, std::initializer_list<long long> numbers) {
  std::string text;
  auto next = numbers.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == '%')) {
      if (format[i + 1] == '%') {
        text += '%';
      } else if (next != numbers.end()) {
        text += std::to_string(*next++);
      }
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace harkwell
