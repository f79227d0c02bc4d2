// The in-place translation rule for control, title and menu-item texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "i18n/catalogue_test_support.h"
#include "i18n/in_place_translation.h"
#include "i18n/localize.h"

namespace harkwell::test {
namespace {

// Joins count copies of unit, for example two "é" give four bytes; a count of 0 gives an empty
// string.
std::string Repeated(std::string_view unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

TEST_F(CatalogueTest, TranslationReplacesOnlyTextsThatChange) {
  const std::string hint =
      "(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)";
  struct Case {
    std::string_view language;
    std::string text;
    std::optional<std::string> expected;
  };
  // A result is expected only when the text is a key and its text in the current language differs.
  // A key that maps to itself, a text already in French, unknown, empty and malformed texts all
  // give nullopt.
  const Case cases[] = {
      {"en", "&Open...\tCtrl+O", std::nullopt},
      {"fr", "&Open...\tCtrl+O", "&Ouvrir...\tCtrl+O"},
      {"fr", "Speech", "Voix"},
      {"en", "BTN_CANCEL", "Cancel"},
      {"en", hint, "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})"},
      {"fr", hint, "(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})"},
      {"fr", "&Ouvrir...\tCtrl+O", std::nullopt},
      {"en", "&Ouvrir...\tCtrl+O", std::nullopt},
      {"fr", "Not a catalogue text", std::nullopt},
      {"fr", "", std::nullopt},
      {"fr", "Playback\xFF", std::nullopt},
  };
  for (const Case& testCase : cases) {
    SetUiLanguage(testCase.language);
    EXPECT_EQ(InPlaceTranslation(testCase.text, kControlTextLimitCharacters), testCase.expected)
        << testCase.language << ": " << testCase.text;
  }
}

TEST_F(CatalogueTest, TextsOverTheLimitsMatchNothing) {
  struct Case {
    std::string key;
    std::size_t limitCharacters;
    bool translated;
  };
  // SetUp leaves English current, so a match yields "short". The menu cut counts characters: 255
  // two-byte "é" (510 bytes) still match, 256 do not. For controls, 511 "c" match but 342 "€"
  // (1026 bytes) do not, so that cut is not on characters alone.
  const Case cases[] = {
      {Repeated("m", 255), kMenuItemTextLimitCharacters, true},
      {Repeated("m", 256), kMenuItemTextLimitCharacters, false},
      {Repeated("c", 256), kControlTextLimitCharacters, true},
      {Repeated("c", 511), kControlTextLimitCharacters, true},
      {Repeated("\xC3\xA9", 255), kMenuItemTextLimitCharacters, true},    // 510 bytes
      {Repeated("\xC3\xA9", 256), kMenuItemTextLimitCharacters, false},
      {Repeated("\xE2\x82\xAC", 341), kControlTextLimitCharacters, true},   // 1023 bytes
      {Repeated("\xE2\x82\xAC", 342), kControlTextLimitCharacters, false},  // 1026 bytes
  };
  for (const Case& testCase : cases) {
    // The key is entered in both tables so a miss can come only from the length cut, not from a
    // missing entry.
    ASSERT_TRUE(AddCatalogueEntry("en", testCase.key, "short"));
    ASSERT_TRUE(AddCatalogueEntry("fr", testCase.key, "court"));
    const auto result = InPlaceTranslation(testCase.key, testCase.limitCharacters);
    EXPECT_EQ(result, testCase.translated ? std::optional<std::string>("short") : std::nullopt)
        << testCase.key.size() << " bytes, limit " << testCase.limitCharacters;
  }
}

// Translating twice gives the result of translating once, in both languages, and
// French texts are no keys, so an English pass leaves a French menu as it is.
TEST_F(CatalogueTest, TranslatedTextsStayAsTheyAre) {
  // Each key's text in the current language must not be a key with a different text, or
  // translating a window twice would change it again.
  for (const std::string_view language : {"en", "fr"}) {
    SetUiLanguage(language);
    for (const CatalogueRow& row : AllCatalogueRows()) {
      const std::string once = Localize(row.key);
      EXPECT_EQ(InPlaceTranslation(once, kControlTextLimitCharacters), std::nullopt)
          << language << ": " << once;
    }
  }
  SetUiLanguage("en");
  // French texts are not keys, so an English pass on a French menu finds nothing to replace.
  for (const CatalogueRow& row : AllCatalogueRows()) {
    EXPECT_EQ(InPlaceTranslation(row.french, kControlTextLimitCharacters), std::nullopt)
        << row.french;
  }
}

}  // namespace
}  // namespace harkwell::test
