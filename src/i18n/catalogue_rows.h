// The catalogue as data: one row per key with its English and French texts, in
// four blocks entered in the order identifiers, messages, settings, menus.
#pragma once

#include <span>
#include <string_view>

namespace harkwell {

struct CatalogueRow {
  std::string_view key;
  std::string_view english;
  std::string_view french;
};

// The usual row: the English wording is the key itself.
constexpr CatalogueRow Row(std::string_view key, std::string_view french) {
  return {key, key, french};
}

// Button and language identifiers, whose key is not a wording.
std::span<const CatalogueRow> IdentifierRows();
// Spoken announcements and message-box texts.
std::span<const CatalogueRow> MessageRows();
// Options labels, status-bar words, lists and diagnostics.
std::span<const CatalogueRow> SettingsRows();
// Main menu items, remaining Options labels, other dialogs.
std::span<const CatalogueRow> MenuAndDialogRows();

}  // namespace harkwell
