// Choosing the UI language: the exact "fr" rule and the desktop's default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "i18n/ui_language.h"

namespace harkwell::test {
namespace {

TEST(UiLanguage, OnlyExactlyFrSelectsFrench) {
  struct Case {
    std::string_view code, expected;
  };
  const Case cases[] = {{"fr", "fr"}, {"en", "en"},    {"de", "en"}, {"FR", "en"},
                        {"fr_FR", "en"}, {" fr", "en"}, {"", "en"},   {"français", "en"}};
  for (const Case& testCase : cases) {
    // The other language is set first, so an "en" result shows that the code switched back to
    // English rather than being ignored.
    SetUiLanguage(testCase.code == "fr" ? "en" : "fr");
    SetUiLanguage(testCase.code);
    EXPECT_EQ(CurrentUiLanguage(), testCase.expected) << testCase.code;
    EXPECT_EQ(CurrentUiLanguageId(),
              testCase.expected == "fr" ? UiLanguage::French : UiLanguage::English);
  }
  // The language is left as English so that later tests start from the usual state.
  SetUiLanguage("en");
}

TEST(UiLanguage, DefaultFollowsTheDesktopLocale) {
  using Environment = std::map<std::string, std::string, std::less<>>;
  struct Case {
    Environment environment;
    std::string_view expected;
  };
  // LANGUAGE wins when it has a non-empty entry, and its first non-empty entry decides, so
  // ":fr_FR" gives French. An empty LANGUAGE or ":" falls through to LC_ALL, then LC_MESSAGES,
  // then LANG, with empty values skipped. Only the language part "fr" counts, so "frr_DE" stays
  // English.
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANG", "fr_CA.UTF-8"}}, "fr"},
      {{{"LANG", "fr_CH"}}, "fr"},
      {{{"LANG", "fr"}}, "fr"},
      {{{"LANG", "fr_BE@euro"}}, "fr"},
      {{{"LANG", "en_US.UTF-8"}}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANG", "C"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "frr_DE.UTF-8"}}, "en"},  // North Frisian
      {{{"LANGUAGE", "fr:en"}, {"LANG", "en_US.UTF-8"}}, "fr"},
      {{{"LANGUAGE", "en_GB:fr"}, {"LANG", "fr_FR.UTF-8"}}, "en"},
      {{{"LANGUAGE", ":fr_FR"}, {"LANG", "en_US.UTF-8"}}, "fr"},
      {{{"LANGUAGE", ":"}, {"LANG", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "fr_FR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "fr"},
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "en"},
      {{{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "fr"},
      {{{"LC_MESSAGES", ""}, {"LANG", "fr_CA.UTF-8"}}, "fr"},
  };
  for (const Case& testCase : cases) {
    // A missing name reads as an empty string, so absent and empty variables behave alike.
    const auto read = [&](std::string_view name) {
      const auto found = testCase.environment.find(name);
      return found == testCase.environment.end() ? std::string() : found->second;
    };
    std::string described;
    for (const auto& [name, value] : testCase.environment) described += name + "=" + value + " ";
    EXPECT_EQ(DefaultUiLanguage(read), testCase.expected) << described;
  }
}

TEST(UiLanguage, DefaultReadsTheProcessEnvironment) {
  const std::string names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved;
  // The real variables are saved and cleared so that only the values set below decide the result.
  for (const std::string& name : names) {
    if (const char* value = std::getenv(name.c_str())) saved[name] = value;
    unsetenv(name.c_str());
  }
  setenv("LC_MESSAGES", "fr_CH.UTF-8", 1);
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(DefaultUiLanguage(), "fr");
  // LC_ALL takes precedence over the LC_MESSAGES set just above.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  EXPECT_EQ(DefaultUiLanguage(), "en");
  for (const std::string& name : names) unsetenv(name.c_str());
  EXPECT_EQ(DefaultUiLanguage(), "en");
  // Only the variables that had values are restored; those that were unset stay unset.
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace harkwell::test
