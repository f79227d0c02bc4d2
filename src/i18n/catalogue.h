// The two language tables through which every shown or spoken text passes, keyed
// by the English wording. Built once at start-up on the UI thread and only read
// afterwards, so lookups from any thread need no lock.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harkwell {

enum class UiLanguage { English, French };

// Enters `text` under `key` in the table of `languageCode` ("en" or "fr"); a key
// already there gets the new text (the later entry wins). Returns false and
// changes nothing for any other code, an empty key, or a key or text that is not
// well-formed UTF-8.
bool AddCatalogueEntry(std::string_view languageCode, std::string_view key, std::string_view text);

// Empties both tables, then enters every catalogue row in block order,
// English before French, so both tables end with the same keys.
void BuildCatalogue();

// Number of keys in one language's table.
std::size_t CatalogueKeyCount(UiLanguage language);

// The text stored under `key` in one table, or null. The pointer stays valid
// until the catalogue is rebuilt.
const std::string* FindCatalogueText(UiLanguage language, std::string_view key);

}  // namespace harkwell
