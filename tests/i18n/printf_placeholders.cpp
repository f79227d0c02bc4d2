// Test helper: a small parser of printf directives.
#include "i18n/printf_placeholders.h"

namespace harkwell::test {

namespace {

// The flag set includes "'", the thousands-grouping flag.
constexpr std::string_view kFlags = "-+ #0'";
// '%' is listed here, but DirectiveEnd accepts "%%" only right after the opening sign.
constexpr std::string_view kConversions = "diouxXeEfFgGaAcspn%";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a field width or precision: digits or "*".
std::size_t SkipNumber(std::string_view text, std::size_t at) {
  // A "*" alone takes the place of a number. Otherwise any run of digits is skipped, possibly
  // none.
  if (at < text.size() && text[at] == '*') return at + 1;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

std::size_t SkipLength(std::string_view text, std::size_t at) {
  // Two-letter modifiers are tried before their one-letter prefixes, so "%hhu" is not read as "h"
  // followed by an invalid 'h' conversion.
  for (const std::string_view modifier : {"hh", "ll", "h", "l", "L", "j", "z", "t", "q"}) {
    if (text.substr(at, modifier.size()) == modifier) return at + modifier.size();
  }
  return at;
}

// End of the directive starting with the "%" at `start`, or 0 when invalid.
std::size_t DirectiveEnd(std::string_view text, std::size_t start) {
  std::size_t at = start + 1;
  // "%%" ends at once. Otherwise the parts are read in printf's order: flags, width, '.' and
  // precision, length, and then one conversion letter.
  if (at < text.size() && text[at] == '%') return at + 1;
  while (at < text.size() && kFlags.find(text[at]) != std::string_view::npos) ++at;
  at = SkipNumber(text, at);
  if (at < text.size() && text[at] == '.') at = SkipNumber(text, at + 1);
  at = SkipLength(text, at);
  if (at < text.size() && kConversions.find(text[at]) != std::string_view::npos &&
      text[at] != '%') {
    return at + 1;
  }
  // Returning 0 means invalid, as for "%Y" or a '%' at the end of the text; 0 can never be a real
  // end, since an end always lies past the '%'.
  return 0;
}

}  // namespace

std::vector<std::string> PrintfPlaceholders(std::string_view text) {
  std::vector<std::string> placeholders;
  std::size_t at = text.find('%');
  while (at != std::string_view::npos) {
    const std::size_t end = DirectiveEnd(text, at);
    // An invalid directive contributes "%" alone, and scanning resumes at the next byte, so
    // "%Y=year" gives "%" and then finds no further '%'.
    const std::size_t next = end == 0 ? at + 1 : end;
    placeholders.emplace_back(text.substr(at, next - at));
    at = text.find('%', next);
  }
  return placeholders;
}

}  // namespace harkwell::test
