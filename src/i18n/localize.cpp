// Catalogue lookup with the fallback to the key itself.
#include "i18n/localize.h"

#include "i18n/catalogue.h"
#include "i18n/ui_language.h"
#include "support/utf8.h"

namespace harkwell {

std::string Localize(std::string_view key) {
  const UiLanguage current = CurrentUiLanguageId();
  // The other language is tried before the key itself, so a key entered only in English still
  // shows English text under a French UI.
  const UiLanguage other = current == UiLanguage::French ? UiLanguage::English : UiLanguage::French;
  if (const std::string* text = FindCatalogueText(current, key)) return *text;
  if (const std::string* text = FindCatalogueText(other, key)) return *text;
  const auto characters = Utf8CharacterCount(key);
  // With the limit at 512, a key of 511 code points comes back as itself, while one of 512 gives
  // "". Malformed UTF-8 also gives "".
  if (!characters || *characters >= kLocalizeFallbackLimitCharacters) return {};
  return std::string(key);
}

}  // namespace harkwell
