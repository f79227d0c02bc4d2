// Date part order from strftime formats.
#include "scheduler/date_layout.h"

#include <langinfo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "i18n/localize.h"

namespace harkwell {
namespace {

// The conversions that name a date part; composites are expanded first.
bool PartOf(char conversion, DatePart& part) {
  // ISO week-based years (%G, %g) count as the year, and month names count as the month.
  switch (conversion) {
    case 'Y': case 'y': case 'G': case 'g':
      part = DatePart::kYear;
      return true;
    case 'm': case 'b': case 'B': case 'h':
      part = DatePart::kMonth;
      return true;
    case 'd': case 'e':
      part = DatePart::kDay;
      return true;
    default:
      return false;
  }
}

std::string Expanded(std::string_view format) {
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Only %D and %F hide date parts, so they are spelled out first; "%D" becomes "%m/%d/%y".
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'D' || format[i + 1] == 'F')) {
      text += format[i + 1] == 'D' ? "%m/%d/%y" : "%Y-%m-%d";
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

}  // namespace

DateLayout DateLayoutFromFormat(std::string_view format) {
  const std::string text = Expanded(format);
  std::vector<DatePart> parts;
  char separator = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      // The separator is the first non-space literal after the first part, while fewer than three
      // parts have been seen. "%d.%m.%Y" gives '.'.
      if (!parts.empty() && parts.size() < 3 && separator == 0 && text[i] != ' ') separator = text[i];
      continue;
    }
    // Skip the flags and the E and O modifiers: "%-d", "%Ey".
    std::size_t at = i + 1;
    while (at < text.size() && std::string_view("-_0^#EO").find(text[at]) != std::string_view::npos) ++at;
    DatePart part;
    // A part named twice keeps its first position.
    if (at < text.size() && PartOf(text[at], part) && std::find(parts.begin(), parts.end(), part) == parts.end()) {
      parts.push_back(part);
    }
    // The loop's ++i then steps past the conversion letter; flags running to the end stop the
    // loop.
    i = at;
  }
  DateLayout layout;
  // With fewer than three distinct parts, the layout keeps its default year, month, day and '-'.
  if (parts.size() == 3) {
    std::copy(parts.begin(), parts.end(), layout.order.begin());
    const bool known = separator == '/' || separator == '.' || separator == '-';
    // An unknown or missing separator, as in "%d %B %Y", falls back to '-' when the year leads and
    // '/' otherwise.
    layout.separator = known ? separator : layout.order[0] == DatePart::kYear ? '-' : '/';
  }
  return layout;
}

// The result follows LC_TIME as the process has set it at the time of the call.
DateLayout LocalDateLayout() { return DateLayoutFromFormat(nl_langinfo(D_FMT)); }

std::string DateFormatHint(const DateLayout& layout) {
  std::string hint;
  for (const DatePart part : layout.order) {
    if (!hint.empty()) hint += layout.separator;
    // Each part's letters are localized on their own and joined by the separator, so the order
    // comes from the layout and the letters from the UI language.
    hint += Localize(part == DatePart::kYear ? "YYYY" : part == DatePart::kMonth ? "MM" : "DD");
  }
  return hint;
}

}  // namespace harkwell
