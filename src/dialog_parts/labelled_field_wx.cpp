// Labelled fields in a two-column grid.
#include "dialog_parts/labelled_field_wx.h"

#include <wx/stattext.h>

#include "dialog_parts/accessible_label_wx.h"

namespace harkwell {
namespace {

// The explicit length means the view need not be null-terminated.
wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// The label fills the left cell of a row and is created before its control, the order wxGTK's link
// needs.
wxStaticText* AddLabel(wxWindow* parent, wxSizer* grid, std::string_view label) {
  auto* text = new wxStaticText(parent, wxID_ANY, FromUtf8(label));
  grid->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  return text;
}

template <class Control>
Control* Place(wxSizer* grid, wxStaticText* label, Control* control) {
  // Proportion 1 with wxEXPAND lets the control fill the column that grows.
  grid->Add(control, 1, wxEXPAND | wxALL, 4);
  // Composite controls take the focus on an inner widget GTK's link misses.
  LabelControlBy(control, label);
  return control;
}

}  // namespace

wxFlexGridSizer* NewFieldGrid() {
  // Two columns with 4-pixel gaps; column 1 (the controls) grows with weight 1 while the label
  // column keeps its width.
  auto* grid = new wxFlexGridSizer(2, wxSize(4, 4));
  grid->AddGrowableCol(1, 1);
  return grid;
}

wxTextCtrl* AddLabelledText(wxWindow* parent, wxSizer* grid, std::string_view label, std::string_view value,
                            long style) {
  wxStaticText* text = AddLabel(parent, grid, label);
  return Place(grid, text, new wxTextCtrl(parent, wxID_ANY, FromUtf8(value), wxDefaultPosition, wxDefaultSize, style));
}

wxSpinCtrl* AddLabelledSpin(wxWindow* parent, wxSizer* grid, std::string_view label, int minimum, int maximum,
                            int value) {
  wxStaticText* text = AddLabel(parent, grid, label);
  // The text is left empty; the spin control's value comes from `value`.
  return Place(grid, text,
               new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                              minimum, maximum, value));
}

wxChoice* AddLabelledChoice(wxWindow* parent, wxSizer* grid, std::string_view label,
                            const std::vector<std::string>& items, int selection) {
  wxStaticText* text = AddLabel(parent, grid, label);
  wxArrayString choices;
  for (const std::string& item : items) choices.Add(FromUtf8(item));
  auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, choices);
  // A negative or too-large selection leaves nothing selected, for example 3 with three items.
  if (selection >= 0 && static_cast<std::size_t>(selection) < items.size()) choice->SetSelection(selection);
  return Place(grid, text, choice);
}

wxCheckBox* AddCheckBox(wxWindow* parent, wxSizer* grid, std::string_view label, bool checked) {
  // The sizer fills cells row by row, so this empty cell takes the label column and the box lands
  // in the control column; without it every later label and control would swap columns.
  grid->AddSpacer(0);
  auto* box = new wxCheckBox(parent, wxID_ANY, FromUtf8(label));
  box->SetValue(checked);
  grid->Add(box, 0, wxALL, 4);
  return box;
}

}  // namespace harkwell
