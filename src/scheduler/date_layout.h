// The order in which the dialog asks for the parts of a date, taken from the
// locale's own date format, and the hint shown with it ("DD/MM/YYYY"), so
// the fields read in the order the user writes dates.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace harkwell {

enum class DatePart { kYear, kMonth, kDay };

struct DateLayout {
  std::array<DatePart, 3> order{DatePart::kYear, DatePart::kMonth, DatePart::kDay};
  char separator = '-';
};

// From a strftime date format such as the locale's D_FMT ("%d/%m/%Y",
// "%m/%d/%y", "%Y-%m-%d", "%d.%m.%Y", "%D"); year, month, day when the
// format does not name all three.
DateLayout DateLayoutFromFormat(std::string_view format);
// The current LC_TIME locale's layout.
DateLayout LocalDateLayout();
// "DD/MM/YYYY" with the UI language's letters ("JJ/MM/AAAA" in French).
std::string DateFormatHint(const DateLayout& layout);

}  // namespace harkwell
