// A visible label and its control, created in the order wxGTK needs to tie
// them together (the label first), added to a two-column sizer of label and
// control. Every input field of the program's dialogs is made this way, so
// Orca names each field when Tab enters it.
#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <string_view>
#include <vector>

namespace harkwell {

// A sizer with a label column and a control column that grows.
wxFlexGridSizer* NewFieldGrid();

wxTextCtrl* AddLabelledText(wxWindow* parent, wxSizer* grid, std::string_view label, std::string_view value = {},
                            long style = 0);
wxSpinCtrl* AddLabelledSpin(wxWindow* parent, wxSizer* grid, std::string_view label, int minimum, int maximum,
                            int value);
wxChoice* AddLabelledChoice(wxWindow* parent, wxSizer* grid, std::string_view label,
                            const std::vector<std::string>& items, int selection);
// A check box carries its own label; it takes the control column.
wxCheckBox* AddCheckBox(wxWindow* parent, wxSizer* grid, std::string_view label, bool checked);

}  // namespace harkwell
