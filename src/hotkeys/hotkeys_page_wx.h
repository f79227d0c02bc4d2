// The Options dialog's Global Hotkeys page: the switch, the list of
// hotkeys and Add, Edit and Remove, each acting at once through the
// hotkeys module; the note for a Wayland session.
#pragma once

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/panel.h>

namespace harkwell {

class HotkeysModule;

class HotkeysPage {
 public:
  // Creates the page's controls on `page` (with its sizer).
  HotkeysPage(wxWindow* page, HotkeysModule& hotkeys);
  // The page became visible: a session note is said the first time.
  void Shown();

 private:
  void Refill(int selection);
  void Add();
  void Edit();
  void Remove();
  void OnEnable();

  wxWindow* page_;
  HotkeysModule& hotkeys_;
  wxCheckBox* enabled_ = nullptr;
  wxListBox* list_ = nullptr;
};

}  // namespace harkwell
