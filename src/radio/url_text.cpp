// Text rules shared by the radio code.
#include "radio/url_text.h"

#include <algorithm>

#include "net/url.h"

namespace harkwell {
namespace {

// Only 'A' to 'Z' change, whatever the locale; bytes of multibyte characters pass unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  // The size test comes first so substr never returns a shorter prefix that could compare equal.
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string TrimmedText(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  // Text made only of blanks, or empty text, gives an empty string; "  a b \n" gives "a b".
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

bool IsHttpUrl(std::string_view url) { return net::IsHttpUrl(url); }

bool IsStreamLocation(std::string_view location) {
  return StartsWithIgnoringAsciiCase(location, "http://") || StartsWithIgnoringAsciiCase(location, "https://") ||
         StartsWithIgnoringAsciiCase(location, "ftp://");
}

}  // namespace harkwell
