// In-place translation of wx menus and dialogs.
#include "i18n/translate_wx.h"

#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <optional>
#include <string>

#include "i18n/in_place_translation.h"

namespace harkwell {
namespace {

std::optional<wxString> Translated(const wxString& current, std::size_t limitChars) {
  // The buffer owns the UTF-8 bytes and lives until the function returns, so the view passed to
  // InPlaceTranslation stays valid. length() is used rather than a search for a zero byte.
  const wxScopedCharBuffer utf8 = current.utf8_str();
  const std::optional<std::string> replacement =
      InPlaceTranslation(std::string_view(utf8.data(), utf8.length()), limitChars);
  if (!replacement) return std::nullopt;
  return wxString::FromUTF8(replacement->data(), replacement->size());
}

}  // namespace

void TranslateMenu(wxMenu* menu) {
  if (menu == nullptr) return;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item == nullptr || item->IsSeparator()) continue;
    // GetItemLabel returns the label with its mnemonic ampersands and its tab-separated
    // accelerator, so the catalogue key must match that whole text. The item's own label is
    // translated before the walk descends into its submenu.
    if (const auto text = Translated(item->GetItemLabel(), kMenuItemTextLimitCharacters)) item->SetItemLabel(*text);
    if (item->IsSubMenu()) TranslateMenu(item->GetSubMenu());
  }
}

void TranslateMenuTitle(wxMenuBar* menuBar, std::size_t index) {
  // The index is checked against the count, so wx is never asked for a menu that is not there.
  if (menuBar == nullptr || index >= menuBar->GetMenuCount()) return;
  if (const auto text = Translated(menuBar->GetMenuLabel(index), kMenuItemTextLimitCharacters)) {
    menuBar->SetMenuLabel(index, *text);
  }
}

void TranslateDialog(wxWindow* window) {
  if (window == nullptr) return;
  for (wxWindow* child : window->GetChildren()) {
    // Top-level children are separate windows, such as owned dialogs, so they are left for their
    // own TranslateDialog call. Grandchildren, such as controls inside a panel, are not reached.
    if (child->IsTopLevel()) continue;
    if (const auto text = Translated(child->GetLabel(), kControlTextLimitCharacters)) child->SetLabel(*text);
  }
  // Only a top-level window has a title; any other window passed in gets only its children's
  // labels translated.
  if (auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window)) {
    if (const auto title = Translated(topLevel->GetTitle(), kControlTextLimitCharacters)) topLevel->SetTitle(*title);
  }
}

}  // namespace harkwell
