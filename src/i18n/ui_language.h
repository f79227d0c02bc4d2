// The UI language ("en" or "fr"): which table lookups read first, and the
// default a new settings file starts with, taken from the desktop's locale.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "i18n/catalogue.h"

namespace harkwell {

// Exactly "fr" selects French; any other code, empty included, selects English.
// Called on the UI thread; lookups on other threads see the change atomically.
void SetUiLanguage(std::string_view code);

// "en" or "fr".
std::string_view CurrentUiLanguage();
UiLanguage CurrentUiLanguageId();

// Returns a variable's value, empty when unset.
using EnvironmentReader = std::function<std::string(std::string_view name)>;

// "fr" when the desktop's message language is French, else "en". The language
// is the first non-empty of LANGUAGE (its first element), LC_ALL, LC_MESSAGES
// and LANG; "C", "POSIX" and nothing at all give "en".
std::string_view DefaultUiLanguage(const EnvironmentReader& readVariable);
// The same, from the process environment.
std::string_view DefaultUiLanguage();

}  // namespace harkwell
