// Lookup: current language first, then the other one, then the key itself, with
// the 512-character cut and the handling of malformed keys.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "i18n/catalogue_test_support.h"
#include "i18n/localize.h"

namespace harkwell::test {
namespace {

// Joins count copies of unit into one string; a count of 0 gives an empty string.
std::string Repeated(std::string_view unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

TEST_F(CatalogueTest, LookupFollowsTheCurrentLanguage) {
  EXPECT_EQ(Localize("&Open...\tCtrl+O"), "&Open...\tCtrl+O");
  SetUiLanguage("fr");
  EXPECT_EQ(Localize("&Open...\tCtrl+O"), "&Ouvrir...\tCtrl+O");
  EXPECT_EQ(Localize("Speech"), "Voix");
  SetUiLanguage("en");
  EXPECT_EQ(Localize("Speech"), "Speech");
  EXPECT_EQ(Localize("BTN_CANCEL"), "Cancel");
}

// SetUp left English current, so this key is found only through the fallback to the other table.
TEST_F(CatalogueTest, KeyInOneTableOnlyIsFoundInTheOther) {
  ASSERT_TRUE(AddCatalogueEntry("fr", "French only", "Seulement en français"));
  EXPECT_EQ(Localize("French only"), "Seulement en français");
}

TEST_F(CatalogueTest, UnknownKeyIsShownAsItself) {
  SetUiLanguage("fr");
  EXPECT_EQ(Localize("Not in the catalogue"), "Not in the catalogue");
  EXPECT_EQ(Localize("%d"), "%d");
  EXPECT_EQ(Localize("playback"), "playback");  // keys are case-sensitive
  EXPECT_EQ(Localize("Playback "), "Playback ");  // and never trimmed
  EXPECT_EQ(Localize(""), "");
}

TEST_F(CatalogueTest, UnknownKeyOf512CharactersOrMoreGivesEmptyText) {
  struct Case {
    std::string_view character;
    std::size_t count;
    bool kept;
  };
  // The cut counts characters, not bytes: 511 four-byte characters (2044 bytes) are kept, while
  // 512 one-byte "a" are dropped.
  const Case cases[] = {
      {"a", 511, true},          {"a", 512, false},       {"a", 2000, false},
      {"\xC3\xA9", 511, true},   {"\xC3\xA9", 512, false},  // é, 2 bytes
      {"\xE2\x82\xAC", 511, true}, {"\xE2\x82\xAC", 512, false},  // €, 3 bytes
      {"\xF0\x9D\x84\x9E", 511, true}, {"\xF0\x9D\x84\x9E", 512, false},  // 𝄞, 4 bytes
  };
  for (const Case& testCase : cases) {
    const std::string key = Repeated(testCase.character, testCase.count);
    EXPECT_EQ(Localize(key), testCase.kept ? key : std::string())
        << testCase.count << " x " << testCase.character;
  }
}

TEST_F(CatalogueTest, MalformedUnknownKeyGivesEmptyText) {
  // Each key is malformed UTF-8 and unknown, so Localize gives an empty text rather than echoing
  // it.
  for (const std::string_view key : {"\xFF", "abc\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_EQ(Localize(key), "");
  }
}

TEST_F(CatalogueTest, LookupsOnWorkersSeeOneLanguageOrTheOther) {
  constexpr int kLookupsPerWorker = 5000;
  std::atomic<int> finishedWorkers{0};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> workers;
  // Two workers look up "Playback" while the main thread switches the language. Any text other
  // than the English or French one counts as unexpected.
  for (int worker = 0; worker < 2; ++worker) {
    workers.emplace_back([&] {
      for (int lookup = 0; lookup < kLookupsPerWorker; ++lookup) {
        const std::string text = Localize("Playback");
        if (text != "Playback" && text != "Lecture") ++unexpected;
      }
      ++finishedWorkers;
    });
  }
  // Switching stops only once both workers are done, so the changes overlap every lookup.
  for (int change = 0; finishedWorkers.load() < 2; ++change) {
    SetUiLanguage(change % 2 == 0 ? "fr" : "en");
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
}  // namespace harkwell::test
