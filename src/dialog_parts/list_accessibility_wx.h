// Lists a screen reader can name: wx's GTK lists are a tree view inside a
// scrolled window, and GTK links a label to the scrolled window while the
// focus lands on the tree view. These give the tree view the label's text and
// the labelled-by relation, so Orca names the list when it gets the focus.
#pragma once

#include <wx/dataview.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

namespace harkwell {

void NameListAfterLabel(wxListBox* list, wxStaticText* label);
void NameListAfterLabel(wxDataViewListCtrl* list, wxStaticText* label);

}  // namespace harkwell
