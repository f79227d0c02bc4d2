// The progress window.
#include "dialog_parts/progress_dialog_wx.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <algorithm>

#include "dialog_parts/accessible_label_wx.h"
#include "i18n/localize.h"

namespace harkwell {
namespace {

// The explicit length means the view need not be null-terminated.
wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

ProgressDialog::ProgressDialog(wxWindow* parent, int dialogId, std::string_view title, std::string_view text,
                               std::function<void()> onCancel)
    : wxDialog(parent, dialogId, FromUtf8(title)), onCancel_(std::move(onCancel)) {
  auto* layout = new wxBoxSizer(wxVERTICAL);
  text_ = new wxStaticText(this, wxID_ANY, FromUtf8(text), wxDefaultPosition, wxSize(320, -1));
  layout->Add(text_, 0, wxEXPAND | wxALL, 8);
  // A range of 100 lets a percent be set as it is.
  bar_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(320, -1));
  // The title is the bar's name and the text its description, so Orca reads both when the bar is
  // reached.
  SetAccessibleName(bar_, title);
  SetAccessibleDescription(bar_, text);
  layout->Add(bar_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* cancel = new wxButton(this, wxID_CANCEL, FromUtf8(Localize("Cancel")));
  layout->Add(cancel, 0, wxALIGN_RIGHT | wxALL, 8);
  // Both the button and closing the window only call Cancel; the window stays until its owner
  // closes it.
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
  SetEscapeId(wxID_CANCEL);
  SetSizerAndFit(layout);
  CentreOnParent();
  // The focus starts on Cancel, the one control a keyboard user can act on.
  cancel->SetFocus();
}

void ProgressDialog::Update(int percent, std::string_view text) {
  // A negative percent makes the bar pulse with no known amount; values over 100 are clamped, so
  // 150 shows 100.
  if (percent < 0) {
    bar_->Pulse();
  } else {
    bar_->SetValue(std::min(percent, 100));
  }
  const wxString shown = FromUtf8(text);
  // The label and description are set again only when the text changed, not on every progress
  // tick.
  if (text_->GetLabel() != shown) {
    text_->SetLabel(shown);
    SetAccessibleDescription(bar_, text);
  }
}

void ProgressDialog::Cancel() {
  // Once: the owner closes the window when the task has stopped.
  if (auto cancel = std::move(onCancel_)) cancel();
}

}  // namespace harkwell
