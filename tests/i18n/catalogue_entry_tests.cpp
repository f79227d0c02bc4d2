// Entering texts into the catalogue: the later entry wins, bad arguments change
// nothing, and rebuilding drops entries made since.
#include <gtest/gtest.h>

#include "i18n/catalogue_test_support.h"
#include "i18n/localize.h"

namespace harkwell::test {
namespace {

// The catalogue's own size; the block sizes are checked by the content tests.
std::size_t BuiltKeyCount() { return CatalogueKeyCount(UiLanguage::English); }

TEST_F(CatalogueTest, LaterEntryReplacesTheEarlierText) {
  const std::size_t built = BuiltKeyCount();
  // Replacing the text of a key French already has must leave the key count as built.
  ASSERT_TRUE(AddCatalogueEntry("fr", "Speech", "Parole"));
  SetUiLanguage("fr");
  EXPECT_EQ(Localize("Speech"), "Parole");
  ASSERT_TRUE(AddCatalogueEntry("fr", "Speech", "Voix"));
  EXPECT_EQ(Localize("Speech"), "Voix");
  EXPECT_EQ(CatalogueKeyCount(UiLanguage::French), built);

  // A new key entered twice counts once in English, keeps the second text, and stays absent from
  // French.
  ASSERT_TRUE(AddCatalogueEntry("en", "A new key", "first"));
  ASSERT_TRUE(AddCatalogueEntry("en", "A new key", "second"));
  EXPECT_EQ(CatalogueKeyCount(UiLanguage::English), built + 1);
  EXPECT_EQ(*FindCatalogueText(UiLanguage::English, "A new key"), "second");
  EXPECT_EQ(FindCatalogueText(UiLanguage::French, "A new key"), nullptr);
}

TEST_F(CatalogueTest, BadArgumentsChangeNothing) {
  const std::size_t built = BuiltKeyCount();
  struct Case {
    std::string_view code, key, text;
  };
  // Only the exact codes "en" and "fr" are accepted, and case, region, spaces and emptiness are
  // all rejected. Keys must be non-empty UTF-8, and texts must be UTF-8 without a truncated
  // sequence or an encoded surrogate.
  const Case cases[] = {
      {"de", "Playback", "Wiedergabe"},
      {"EN", "Playback", "changed"},
      {"fr_FR", "Playback", "changed"},
      {" fr", "Playback", "changed"},
      {"", "Playback", "changed"},
      {"en", "", "empty key"},
      {"en", "Playback\xFF", "bad key"},
      {"fr", "Playback", "bad text \xC3"},
      {"fr", "Playback", "surrogate \xED\xA0\x80"},
  };
  for (const Case& testCase : cases) {
    EXPECT_FALSE(AddCatalogueEntry(testCase.code, testCase.key, testCase.text))
        << testCase.code << " / " << testCase.key;
  }
  // After every case is rejected, both counts and the built "Playback" texts must be as they were.
  EXPECT_EQ(CatalogueKeyCount(UiLanguage::English), built);
  EXPECT_EQ(CatalogueKeyCount(UiLanguage::French), built);
  EXPECT_EQ(*FindCatalogueText(UiLanguage::English, "Playback"), "Playback");
  EXPECT_EQ(*FindCatalogueText(UiLanguage::French, "Playback"), "Lecture");
}

TEST_F(CatalogueTest, RebuildingRestoresTheCatalogue) {
  const std::size_t built = BuiltKeyCount();
  // The return values are ignored here; only the state after BuildCatalogue matters.
  AddCatalogueEntry("en", "Playback", "changed");
  AddCatalogueEntry("fr", "Extra", "En plus");
  // Rebuilding drops both the replaced text and the added key, and brings the French count back to
  // its built size.
  BuildCatalogue();
  EXPECT_EQ(*FindCatalogueText(UiLanguage::English, "Playback"), "Playback");
  EXPECT_EQ(FindCatalogueText(UiLanguage::French, "Extra"), nullptr);
  EXPECT_EQ(CatalogueKeyCount(UiLanguage::French), built);
}

}  // namespace
}  // namespace harkwell::test
