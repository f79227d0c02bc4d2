// Storage of the two language tables and the rules for entering texts in them.
#include "i18n/catalogue.h"

#include <functional>
#include <unordered_map>

#include "i18n/catalogue_rows.h"
#include "support/utf8.h"

namespace harkwell {

namespace {

// Lets lookups by string_view avoid building a std::string per call.
struct KeyHash {
  using is_transparent = void;
  // Stored std::string keys and looked-up views both hash through this same string_view hash, so
  // equal texts always land in the same bucket and find() can take a string_view without building
  // a string.
  std::size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};

using LanguageTable = std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>>;

struct Catalogue {
  LanguageTable english;
  LanguageTable french;
};

// A function-local static is built on its first call, with initialization the language makes
// thread-safe, and both tables then live for the rest of the program.
Catalogue& TheCatalogue() {
  static Catalogue catalogue;
  return catalogue;
}

// Any language other than French reads the English table.
LanguageTable& TableFor(UiLanguage language) {
  Catalogue& catalogue = TheCatalogue();
  return language == UiLanguage::French ? catalogue.french : catalogue.english;
}

// Each row is entered in English, then in French; a row that AddCatalogueEntry refuses for one
// language is left out of that table without notice, because the return value is dropped.
void EnterRows(std::span<const CatalogueRow> rows) {
  for (const CatalogueRow& row : rows) {
    AddCatalogueEntry("en", row.key, row.english);
    AddCatalogueEntry("fr", row.key, row.french);
  }
}

}  // namespace

bool AddCatalogueEntry(std::string_view languageCode, std::string_view key, std::string_view text) {
  UiLanguage language;
  if (languageCode == "en") {
    language = UiLanguage::English;
  } else if (languageCode == "fr") {
    language = UiLanguage::French;
  } else {
    return false;
  }
  // !Utf8CharacterCount(...) tests for a missing count, which means malformed UTF-8, not for a
  // zero count; so an empty text is accepted, and only the key is refused for being empty, by the
  // test before it.
  if (key.empty() || !Utf8CharacterCount(key) || !Utf8CharacterCount(text)) return false;
  LanguageTable& table = TableFor(language);
  // Overwriting in place keeps the existing node, so a pointer from FindCatalogueText still points
  // at the same string. Only a new key allocates its own std::string copy.
  const auto found = table.find(key);
  if (found != table.end()) {
    found->second.assign(text);
  } else {
    table.emplace(std::string(key), std::string(text));
  }
  return true;
}

// Clearing first drops the keys of an earlier build and invalidates every pointer
// FindCatalogueText handed out. A key that appears in a later block replaces the text an earlier
// block gave it.
void BuildCatalogue() {
  TableFor(UiLanguage::English).clear();
  TableFor(UiLanguage::French).clear();
  EnterRows(IdentifierRows());
  EnterRows(MessageRows());
  EnterRows(SettingsRows());
  EnterRows(MenuAndDialogRows());
}

std::size_t CatalogueKeyCount(UiLanguage language) { return TableFor(language).size(); }

const std::string* FindCatalogueText(UiLanguage language, std::string_view key) {
  const LanguageTable& table = TableFor(language);
  const auto found = table.find(key);
  // The pointer goes into the map node, which unordered_map keeps in place across later inserts
  // and rehashes.
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace harkwell
