// Names a control after its label for the screen reader where GTK cannot:
// wxGTK links a wxStaticText to the control created right after it, but a
// composite control (a spin button inside a box, a list inside a scrolled
// window, a panel of radio buttons) takes the focus on an inner widget that
// the link does not reach. This gives the focusable widget the label's text
// as its accessible name and the labelled-by relation Orca follows.
#pragma once

#include <wx/stattext.h>
#include <wx/window.h>

#include <string_view>

namespace harkwell {

// `control`'s own widget and, when it is a container, its first focusable
// descendant get the label.
void LabelControlBy(wxWindow* control, wxStaticText* label);
// An accessible name without a visible label (a control whose meaning the
// window shows in another way); prefer a label.
void SetAccessibleName(wxWindow* control, std::string_view name);
// The text Orca reads after the name: a key field's captured combination, a
// progress text.
void SetAccessibleDescription(wxWindow* control, std::string_view description);

}  // namespace harkwell
