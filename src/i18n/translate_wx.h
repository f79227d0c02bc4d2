// In-place translation of wx menus and dialogs whose texts are the English
// catalogue keys. Translating twice changes nothing the second time.
#pragma once

#include <cstddef>

class wxMenu;
class wxMenuBar;
class wxWindow;

namespace harkwell {

// Every item of `menu` and, recursively, of its submenus; separators untouched.
void TranslateMenu(wxMenu* menu);
// The title of the bar's menu at `index`.
void TranslateMenuTitle(wxMenuBar* menuBar, std::size_t index);
// The direct children of `window` in window order, then its own title.
void TranslateDialog(wxWindow* window);

}  // namespace harkwell
