// Fills a localized format text ("%d kbps, %d Hz, %s") with values. The
// format comes from the catalogue at run time, so it is never handed to
// printf: a translation with a wrong or missing conversion gives a wrong text,
// never a crash.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace harkwell {

using MessageArgument = std::variant<long long, double, std::string>;

// Understands %%, %d with an optional zero flag and width (%02d), %s and
// %.Nf; a conversion takes the next argument, converting it when its kind
// differs, and a missing argument gives nothing. Anything else is copied.
std::string FormatMessage(std::string_view format, std::initializer_list<MessageArgument> arguments);

}  // namespace harkwell
