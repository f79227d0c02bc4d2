// In-place translation of control, window-title and menu-item texts.
#include "i18n/in_place_translation.h"

#include "i18n/localize.h"
#include "support/utf8.h"

namespace harkwell {

std::optional<std::string> InPlaceTranslation(std::string_view currentText,
                                              std::size_t limitCharacters) {
  // The byte limit is checked before the code points are counted, so an oversized text is dropped
  // without being scanned.
  if (currentText.empty() || currentText.size() > kTranslatableTextLimitBytes) return std::nullopt;
  const auto characters = Utf8CharacterCount(currentText);
  if (!characters || *characters > limitCharacters) return std::nullopt;
  std::string translated = Localize(currentText);
  // Localize gives back a key found in no table as itself, so an unknown text arrives here equal
  // to the current text and stays unchanged.
  if (translated == currentText) return std::nullopt;
  return translated;
}

}  // namespace harkwell
