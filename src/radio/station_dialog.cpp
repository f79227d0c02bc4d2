// The Add/Edit Station dialog: two labelled fields, the example line, OK and
// Cancel. OK checks the fields and saves through the request; a missing field
// or a failed add keeps the dialog open with a message box.
#include "radio/station_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/command_ids.h"
#include "base/module_set.h"
#include "dialog_parts/dialog_registry_wx.h"
#include "radio/radio_module.h"

namespace harkwell {
namespace {

constexpr int kStationDialogId = dialog::kStation;
constexpr int kNameFieldId = 861;
constexpr int kUrlFieldId = 862;

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

class StationDialog : public wxDialog {
 public:
  StationDialog(wxWindow* parent, const StationEditRequest& request)
      : wxDialog(parent, kStationDialogId, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        request_(request),
        texts_(StationDialogTextsFor(request.editing)) {
    SetTitle(FromUtf8(texts_.title));
    // Each label right before its field, so GTK ties them for the screen reader.
    auto* nameLabel = new wxStaticText(this, wxID_ANY, FromUtf8(texts_.nameLabel));
    name_ = new wxTextCtrl(this, kNameFieldId, FromUtf8(request.initial.name), wxDefaultPosition,
                           FromDIP(wxSize(360, -1)));
    name_->SetMaxLength(kStationNameMaxCharacters);
    auto* urlLabel = new wxStaticText(this, wxID_ANY, FromUtf8(texts_.urlLabel));
    url_ = new wxTextCtrl(this, kUrlFieldId, FromUtf8(request.initial.url), wxDefaultPosition,
                          FromDIP(wxSize(360, -1)));
    url_->SetMaxLength(kStationUrlMaxCharacters);
    auto* hint = new wxStaticText(this, wxID_ANY, FromUtf8(texts_.hint));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(nameLabel, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    column->Add(name_, 0, wxEXPAND | wxALL, FromDIP(8));
    column->Add(urlLabel, 0, wxLEFT | wxRIGHT, FromDIP(8));
    column->Add(url_, 0, wxEXPAND | wxALL, FromDIP(8));
    column->Add(hint, 0, wxLEFT | wxRIGHT, FromDIP(8));
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(column);
    SetMinSize(GetSize());
    CentreOnParent();

    Bind(wxEVT_BUTTON, &StationDialog::OnOk, this, wxID_OK);
    name_->SetFocus();
    name_->SelectAll();
    // Again once shown: GTK gives a new window's focus after mapping it.
    CallAfter([this] {
      name_->SetFocus();
      name_->SelectAll();
    });
  }

 private:
  void OnOk(wxCommandEvent&) {
    const StationFormCheck check =
        CheckStationForm(std::string(name_->GetValue().utf8_str()), std::string(url_->GetValue().utf8_str()));
    if (check.missing != StationFormField::kNone) {
      wxMessageBox(FromUtf8(check.warning), FromUtf8(texts_.messageCaption), wxOK | wxICON_WARNING, this);
      (check.missing == StationFormField::kName ? name_ : url_)->SetFocus();
      return;
    }
    if (request_.save && request_.save(check.form)) {
      EndModal(wxID_OK);
      return;
    }
    const std::string failure = StationSaveFailureText(request_.editing);
    if (failure.empty()) {
      EndModal(wxID_CANCEL);
      return;
    }
    wxMessageBox(FromUtf8(failure), FromUtf8(texts_.messageCaption), wxOK | wxICON_ERROR, this);
  }

  const StationEditRequest& request_;
  StationDialogTexts texts_;
  wxTextCtrl* name_ = nullptr;
  wxTextCtrl* url_ = nullptr;
};

// Opened by number from the main window (Ctrl+D): the radio module holds
// the request and learns how it ended.
const DialogRegistration kStationRegistration{dialog::kStation, [](wxWindow* parent, ModuleSet& modules) {
  auto* radio = modules.Find<RadioModule>();
  if (radio == nullptr || radio->PendingStationRequest() == nullptr) return;
  radio->FinishStationRequest(ShowStationDialog(parent, *radio->PendingStationRequest()));
}};

}  // namespace

bool ShowStationDialog(wxWindow* parent, const StationEditRequest& request) {
  StationDialog dialog(parent, request);
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace harkwell
