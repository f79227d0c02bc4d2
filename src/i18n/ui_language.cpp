// Current UI language and the desktop's default one.
#include "i18n/ui_language.h"

#include <atomic>
#include <cstdlib>

namespace harkwell {

namespace {

std::atomic<UiLanguage> currentLanguage{UiLanguage::English};

// First non-empty element of a colon-separated LANGUAGE list.
std::string_view FirstListedLanguage(std::string_view list) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view element = list.substr(0, colon);
    if (!element.empty()) return element;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return {};
}

// The language part of a locale name ("fr" in "fr_CA.UTF-8@euro") is compared,
// not a prefix, so North Frisian ("frr_DE") stays English.
bool IsFrenchLocale(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@-"));
  return language.size() == 2 && (language[0] == 'f' || language[0] == 'F') &&
         (language[1] == 'r' || language[1] == 'R');
}

}  // namespace

void SetUiLanguage(std::string_view code) {
  currentLanguage.store(code == "fr" ? UiLanguage::French : UiLanguage::English,
                        std::memory_order_relaxed);
}

std::string_view CurrentUiLanguage() {
  return CurrentUiLanguageId() == UiLanguage::French ? "fr" : "en";
}

UiLanguage CurrentUiLanguageId() { return currentLanguage.load(std::memory_order_relaxed); }

std::string_view DefaultUiLanguage(const EnvironmentReader& readVariable) {
  for (const std::string_view name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = readVariable(name);
    const std::string_view locale =
        name == "LANGUAGE" ? FirstListedLanguage(value) : std::string_view(value);
    if (!locale.empty()) return IsFrenchLocale(locale) ? "fr" : "en";
  }
  return "en";
}

std::string_view DefaultUiLanguage() {
  return DefaultUiLanguage([](std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value == nullptr ? std::string() : std::string(value);
  });
}

}  // namespace harkwell
