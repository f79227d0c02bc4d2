// The run-time format filler for localized texts.
#include "media/message_format.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace harkwell {
namespace {

// The parsed form of one conversion at the start of a text; kind 0 marks text that FormatMessage
// copies as it is.
struct Conversion {
  char kind = 0;  // 'd', 's' or 'f'; 0 when the text is not a conversion
  bool zeroPad = false;
  int width = 0;
  // Stays 6 when no '.' follows, and becomes 0 for "%.f".
  int precision = 6;
  std::size_t length = 0;  // characters of the conversion, '%' included
};

// Reads decimal digits from `position`, stopping once the number reaches 100, so it stays below
// 1000 and further digits are left unread: "1234" yields 123 with position on the "4".
int ReadNumber(std::string_view text, std::size_t& position) {
  int number = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9' && number < 100) {
    number = number * 10 + (text[position++] - '0');
  }
  return number;
}

Conversion ParseConversion(std::string_view text) {
  Conversion conversion;
  std::size_t position = 1;
  // The zero flag is only seen right after '%'; that '0' is then read again as the first width
  // digit, which leaves the width unchanged: "%02d" gives width 2.
  if (position < text.size() && text[position] == '0') conversion.zeroPad = true;
  conversion.width = ReadNumber(text, position);
  if (position < text.size() && text[position] == '.') {
    ++position;
    conversion.precision = ReadNumber(text, position);
  }
  // Running out of text, or a width of more than three digits ("%1234d" leaves '4' where the kind
  // should be), makes the whole thing plain text.
  if (position >= text.size()) return {};
  char kind = text[position];
  if (kind != 'd' && kind != 's' && kind != 'f') return {};
  conversion.kind = kind;
  // Counted from the '%': "%02d" has length 4.
  conversion.length = position + 1;
  return conversion;
}

long long AsInteger(const MessageArgument& argument) {
  if (const auto* integer = std::get_if<long long>(&argument)) return *integer;
  if (const auto* real = std::get_if<double>(&argument)) {
    // Doubles are truncated toward zero; NaN, infinity and magnitudes of 9e18 or more become 0, as
    // does a string argument.
    return std::isfinite(*real) && std::fabs(*real) < 9e18 ? static_cast<long long>(*real) : 0;
  }
  return 0;
}

double AsReal(const MessageArgument& argument) {
  if (const auto* real = std::get_if<double>(&argument)) return *real;
  if (const auto* integer = std::get_if<long long>(&argument)) return static_cast<double>(*integer);
  return 0.0;
}

std::string AsText(const MessageArgument& argument) {
  if (const auto* text = std::get_if<std::string>(&argument)) return *text;
  if (const auto* integer = std::get_if<long long>(&argument)) return std::to_string(*integer);
  char buffer[64];
  // A double is written with %g, so 128.0 gives "128" and 1e20 gives "1e+20".
  std::snprintf(buffer, sizeof buffer, "%g", AsReal(argument));
  return buffer;
}

std::string Render(const Conversion& conversion, const MessageArgument& argument) {
  char buffer[128];
  switch (conversion.kind) {
    case 'd':
      std::snprintf(buffer, sizeof buffer, conversion.zeroPad ? "%0*lld" : "%*lld", conversion.width,
                    AsInteger(argument));
      return buffer;
    case 'f':
      // Non-finite values and magnitudes above 1e15 print as "0".
      if (!std::isfinite(AsReal(argument)) || std::fabs(AsReal(argument)) > 1e15) return "0";
      std::snprintf(buffer, sizeof buffer, "%.*f", conversion.precision, AsReal(argument));
      return buffer;
    default:
      return AsText(argument);
  }
}

}  // namespace

std::string FormatMessage(std::string_view format, std::initializer_list<MessageArgument> arguments) {
  std::vector<MessageArgument> values(arguments);
  std::size_t nextArgument = 0;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Parses from the '%' onward; an invalid conversion emits only the '%', and the characters
    // after it are copied one by one by later rounds of the loop.
    Conversion conversion = ParseConversion(format.substr(i));
    if (conversion.kind == 0) {
      out += '%';
      continue;
    }
    // A conversion without its argument writes nothing but still advances the counter; surplus
    // arguments are never used.
    if (nextArgument < values.size()) out += Render(conversion, values[nextArgument]);
    ++nextArgument;
    // Skips the rest of the conversion; the loop's own increment passes its last character.
    i += conversion.length - 1;
  }
  return out;
}

}  // namespace harkwell
